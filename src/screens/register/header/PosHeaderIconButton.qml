import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One control of the register's top bar: icon, optional label, badge, tooltip.
Item {
    id: root
    property string tooltip: ""
    property string label: ""
    property string icon: ""
    property string badge: ""
    property color badgeColor: Theme.primary
    property color iconColor: Theme.alpha(Theme.ink, 0.78)
    property real barHeight: 38
    // Between the icon and the label.
    property real contentSpacing: Theme.header(6)
    signal tapped()

    implicitWidth: content.width + 18
    implicitHeight: barHeight
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 9
        color: Theme.ink
        opacity: mouse.pressed ? 0.12 : (mouse.containsMouse || root.activeFocus ? 0.06 : 0)
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: root.contentSpacing
        Item {
            width: Theme.header(18)
            height: Theme.header(18)
            anchors.verticalCenter: parent.verticalCenter
            PosIcon {
                anchors.fill: parent
                name: root.icon
                color: root.iconColor
            }
            Rectangle {
                objectName: "badge"
                visible: root.badge.length > 0
                x: parent.width - width / 2 - 1
                y: -height / 2 + 1
                height: 15
                width: Math.max(15, badgeText.implicitWidth + 7)
                radius: height / 2
                color: root.badgeColor
                border.width: 1.5
                border.color: Theme.surface
                PosText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.badge
                    color: "white"
                    font.pixelSize: 9
                    font.weight: Font.Black
                }
            }
        }
        PosText {
            visible: text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.iconColor
            font.pixelSize: Theme.header(12.5)
            font.weight: Font.Bold
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
    PosToolTip {
        hovered: root.tooltip.length > 0 && mouse.containsMouse
        text: root.tooltip
    }
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()
}
