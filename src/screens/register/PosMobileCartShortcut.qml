import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The handheld's floating cart button with the item count.
Item {
    id: root
    objectName: "floatingCartButton"
    property string badge: ""
    signal tapped()

    width: 56
    height: 56

    PosShadow {
        anchors.fill: face
        anchors.margins: -spread
        radius: 16
        shadows: Theme.buttonShadows("#16A34A")
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 16
        color: mouse.pressed ? "#15803D" : "#16A34A"
        PosIcon {
            anchors.centerIn: parent
            width: 28
            height: 28
            name: "shopping_bag"
            color: "white"
        }
    }
    Rectangle {
        objectName: "floatingCartBadge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: -6
        height: 22
        width: Math.max(22, count.implicitWidth + 12)
        radius: 11
        color: "#DC2626"
        PosText {
            id: count
            anchors.centerIn: parent
            text: root.badge
            color: "white"
            font.pixelSize: 11
            font.weight: Font.Black
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.tapped()
    }
    PosToolTip {
        text: L10n.text("shellViewCart", L10n.revision)
        hovered: mouse.containsMouse
    }
}
