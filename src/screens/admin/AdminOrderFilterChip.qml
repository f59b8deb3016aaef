import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A filter pill of the orders list; partner chips carry a logo or letter badge.
Item {
    id: root
    property string text: ""
    property bool selected: false
    property color accent: Theme.primary
    property bool partner: false
    property string logo: ""
    property string letter: ""
    signal tapped()

    implicitHeight: 34
    implicitWidth: row.implicitWidth + 24

    PosBox {
        anchors.fill: parent
        radius: height / 2
        color: root.selected ? Theme.softBackground(root.accent, Theme.dark) : Theme.surface
        borderWidth: 1
        borderColor: root.selected
                     ? (root.partner ? Theme.alpha(root.accent, 0.45)
                                     : Theme.alpha(Theme.softForeground(root.accent, Theme.dark), Theme.dark ? 0.40 : 0.45))
                     : Theme.border
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Item {
            visible: root.partner
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            AdminRoundedLogo {
                id: partnerLogo
                objectName: "partnerLogo"
                visible: root.logo.length > 0 && loaded
                anchors.fill: parent
                source: root.logo
            }
            Rectangle {
                objectName: "partnerLetter"
                visible: !partnerLogo.visible
                anchors.fill: parent
                radius: 11
                color: Theme.fillFor(root.accent)
                PosText {
                    anchors.centerIn: parent
                    text: root.letter
                    color: "white"
                    font.pixelSize: 11
                    font.weight: Font.Black
                }
            }
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.pixelSize: 13
            font.weight: Font.Bold
            color: root.selected ? Theme.softForeground(root.accent, Theme.dark) : Theme.inkMuted
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
