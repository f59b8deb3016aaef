import QtQuick
import QtQuick.Controls
import Kovra.Kit

// A tooltip whose text is always plain (translations never become markup).
// The control hands over its hover; the tooltip shows while the pointer rests
// on the control, and not over what the control opened: a press on the
// control, or an overlay opening or closing anywhere, closes it until the
// pointer leaves the control and comes back.
ToolTip {
    id: tip
    delay: 500

    property bool hovered: false
    // A press or an overlay came since the pointer entered.
    property bool covered: false
    readonly property int overlays: Overlays.count

    visible: hovered && !covered && text.length > 0
    onHoveredChanged: covered = false
    onOverlaysChanged: covered = true

    // Sees the control's presses, whatever item inside it takes them.
    PosToolTipWatch {
        item: tip.parent
        onPressed: tip.covered = true
    }

    contentItem: PosText {
        text: tip.text
        color: "white"
        font.pixelSize: 12
        font.weight: 600
    }
    background: Rectangle {
        radius: 6
        color: "#E60F172A"
    }
}
