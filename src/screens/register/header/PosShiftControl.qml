import QtQuick
import Kovra.Kit
import Kovra.RegisterControls
import "qrc:/widgets"
import "../catalog"

// The shift chip of the top bar: "Open shift", or the open shift with its
// opening time; a tap runs the open- or close-shift dialog through `actions`.
Item {
    id: root
    objectName: "shiftControl"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property QtObject actions: null
    readonly property alias chipState: chip
    readonly property bool dark: Theme.dark
    // What the chip shows; the gallery sets them to draw every state at once.
    property bool shiftOpen: chip.shiftOpen
    property bool required: chip.required
    property string label: chip.label
    property string tooltip: chip.tooltip
    property string icon: chip.icon
    property string openedClock: chip.openedClock

    PosShiftControlState {
        id: chip
        controller: root.controller
    }

    readonly property color background: root.shiftOpen ? (dark ? "#14532D" : "#DCFCE7")
                                       : root.required ? (dark ? "#450A0A" : "#FEF2F2")
                                       : (dark ? "#15803D" : "#16A34A")
    readonly property color foreground: root.shiftOpen ? (dark ? "#BBF7D0" : "#166534")
                                       : root.required ? (dark ? "#FECACA" : "#991B1B") : "white"
    readonly property color borderColor: root.shiftOpen ? (dark ? "#166534" : "#BBF7D0")
                                        : root.required ? (dark ? "#B91C1C" : "#FCA5A5") : background

    implicitWidth: row.implicitWidth + 20
    implicitHeight: Theme.header(32)
    scale: mouse.pressed ? 0.96 : 1
    Behavior on scale { NumberAnimation { duration: 200 } }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.background
        border.width: 1
        border.color: root.borderColor
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        // Open shift: a green dot with a soft glow.
        Item {
            visible: root.shiftOpen
            width: 10; height: 10
            anchors.verticalCenter: parent.verticalCenter
            Rectangle { anchors.centerIn: parent; width: 10; height: 10; radius: 5; color: "#22C55E"; opacity: 0.3 }
            Rectangle { anchors.centerIn: parent; width: 6; height: 6; radius: 3; color: "#22C55E" }
        }
        PosIcon {
            visible: !root.shiftOpen
            width: 15; height: 15
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            color: root.foreground
        }
        PosText {
            objectName: "shiftLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.foreground
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        Rectangle {
            visible: root.openedClock.length > 0
            width: 1; height: 14
            anchors.verticalCenter: parent.verticalCenter
            color: root.foreground
            opacity: 0.3
        }
        PosTabularText {
            objectName: "shiftClock"
            visible: text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.openedClock
            color: root.foreground
            font.pixelSize: 12
            font.weight: 600
        }
        Rectangle {
            visible: root.shiftOpen
            width: 16; height: 16; radius: 4
            anchors.verticalCenter: parent.verticalCenter
            color: "#DC2626"
            PosIcon { anchors.centerIn: parent; width: 10; height: 10; name: "stop"; color: "white" }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.actions) root.actions.dispatch(chip.tapAction)
    }
    PosToolTip {
        hovered: mouse.containsMouse
        text: root.tooltip
    }
}
