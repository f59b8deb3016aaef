import QtQuick
import Kovra.Kit

// A small icon button with an optional plain-text tooltip; while busy a
// spinner stands in for the icon.
Item {
    id: root
    property string icon: "close"
    property color color: Theme.inkFaint
    property real iconSize: 18
    property string tooltip: ""
    property int tooltipDelay: 500
    property color background: "transparent"
    property real radius: width / 2
    property bool busy: false
    signal clicked()

    implicitWidth: 32
    implicitHeight: 32
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.background
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.color
        opacity: mouse.pressed ? 0.16 : (mouse.containsMouse || root.activeFocus ? 0.08 : 0)
    }
    PosIcon {
        visible: !root.busy
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        name: root.icon
        color: root.color
    }
    PosSpinner {
        objectName: "iconButtonSpinner"
        visible: root.busy
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        color: root.color
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    PosToolTip {
        delay: root.tooltipDelay
        hovered: root.tooltip.length > 0 && mouse.containsMouse
        text: root.tooltip
    }
    Keys.onReturnPressed: clicked()
    Keys.onSpacePressed: clicked()
}
