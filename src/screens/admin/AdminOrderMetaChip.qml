import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A soft pill of an order card: a small logo or icon and a label.
Item {
    id: root
    property string label: ""
    property color colour: "#64748B"
    property string icon: ""
    property string logo: ""

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24

    PosBox {
        anchors.fill: parent
        radius: height / 2
        color: Theme.softBackground(root.colour, Theme.dark)
        borderWidth: 1
        borderColor: Theme.alpha(Theme.softForeground(root.colour, Theme.dark), Theme.dark ? 0.28 : 0.22)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AdminRoundedLogo {
            id: logo
            objectName: "chipLogo"
            visible: root.logo.length > 0 && loaded
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            source: root.logo
        }
        // Without a logo, or when it cannot be read: the icon (a scooter for a logo's chip).
        PosIcon {
            objectName: "chipIcon"
            visible: !logo.visible && (root.icon.length > 0 || root.logo.length > 0)
            width: 13
            height: 13
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon.length > 0 ? root.icon : "delivery_dining"
            color: Theme.softForeground(root.colour, Theme.dark)
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: Theme.softForeground(root.colour, Theme.dark)
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }
}
