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

    // Above the control, or below it when the window's top edge leaves no
    // room: pushed into the window it would sit on the control and what is
    // beside it.
    property bool below: false
    y: below ? (parent ? parent.height + 8 : 0) : -implicitHeight - 24
    onAboutToShow: below = parent !== null && parent.mapToItem(null, 0, 0).y < implicitHeight + 24 + topMargin
    onHoveredChanged: covered = false
    onOverlaysChanged: covered = true

    // Sees the control's presses, whatever item inside it takes them.
    PosToolTipWatch {
        item: tip.parent
        onPressed: tip.covered = true
    }

    // Inverted in each theme: a dark bubble on dark bars would read as part of them.
    contentItem: PosText {
        text: tip.text
        color: Theme.dark ? "#0F172A" : "white"
        font.pixelSize: 12
        font.weight: 600
    }
    background: Rectangle {
        objectName: "toolTipBubble"
        radius: 6
        color: Theme.dark ? "#F1F5F9" : "#E60F172A"
    }
}
