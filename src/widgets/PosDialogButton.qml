import QtQuick
import Kovra.Kit

// The kit's action button: "filled", "tonal", "outlined" or "text" (no
// frame, accent-coloured label); at least 48 px high, corners 12 unless set, an
// optional leading icon, text centred. A disabled filled button turns the
// kit's flat grey, as the call-to-action does (a faded accent still read as
// available in the dark theme); other disabled kinds are dimmed. A busy one
// shows a spinner and takes no taps.
Item {
    id: root
    property string text: ""
    property string kind: "filled"
    property string icon: ""
    property color fill: Theme.primary
    property color textColor: kind === "outlined" ? Theme.inkMuted
                              : (kind === "text" ? (Qt.colorEqual(fill, Theme.primary) ? Theme.primaryInk : fill) : "white")
    // An outlined button's frame; a brand button takes its own colour.
    property color outline: Theme.border
    property int textWeight: kind === "outlined" || kind === "text" ? 700 : 800
    property real textSize: 15
    property real radius: 12
    // While the button's work runs a spinner takes the icon's place, or the
    // label's on a button without an icon.
    property bool busy: false
    signal clicked()

    readonly property real iconSpace: icon.length > 0 ? 26 : 0
    // A text button sits closer to its neighbours' edges.
    readonly property real sidePadding: kind === "text" ? 12 : 20

    implicitHeight: Math.max(48, label.implicitHeight + 20)
    implicitWidth: label.implicitWidth + iconSpace + 2 * sidePadding
    activeFocusOnTab: true
    readonly property bool filled: kind !== "outlined" && kind !== "text"
    opacity: enabled || filled ? 1 : 0.5

    PosBox {
        anchors.fill: parent
        radius: root.radius
        // A white label gets a fill dark enough to read on.
        color: !root.filled ? "transparent"
               : (!root.enabled ? Theme.buttonDisabled
                  : (Qt.colorEqual(root.textColor, "white") ? Theme.fillFor(root.fill) : root.fill))
        borderWidth: root.kind === "outlined" ? 1 : 0
        borderColor: root.outline
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.kind === "outlined" ? Theme.ink : (root.kind === "text" ? root.textColor : "white")
        opacity: mouse.pressed ? 0.12 : (mouse.containsMouse || root.activeFocus ? 0.05 : 0)
    }
    PosSpinner {
        objectName: "buttonSpinner"
        anchors.centerIn: parent
        visible: root.busy && root.icon.length === 0
        width: 20
        height: 20
        color: root.textColor
    }
    Row {
        anchors.centerIn: parent
        visible: !root.busy || root.icon.length > 0
        spacing: 8
        PosIcon {
            objectName: "buttonIcon"
            visible: root.icon.length > 0 && !root.busy
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: root.icon
            color: root.textColor
        }
        PosSpinner {
            objectName: "buttonSpinner"
            visible: root.icon.length > 0 && root.busy
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            color: root.textColor
        }
        PosText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, root.width - 24 - root.iconSpace))
            text: root.text
            color: root.textColor
            font.pixelSize: root.textSize
            font.weight: root.textWeight
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled && !root.busy
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    Keys.onReturnPressed: if (!busy) clicked()
    Keys.onSpacePressed: if (!busy) clicked()
}
