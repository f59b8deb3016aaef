import QtQuick
import QtQuick.Controls
import Kovra.Kit

// One wheel of the time picker: turned by a drag, the mouse wheel, the
// arrow keys (while it has the focus) or a tap on a value.
Tumbler {
    id: spinner
    property int value: 0
    // The wheel the Left/Right keys move to.
    property Item previous: null
    property Item next: null

    width: 90
    height: 220
    currentIndex: value
    visibleItemCount: 5
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true

    function pad(n) { return n < 10 ? "0" + n : String(n) }
    function step(by) { currentIndex = ((currentIndex + by) % count + count) % count }

    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    Keys.onLeftPressed: if (previous) previous.forceActiveFocus()
    Keys.onRightPressed: if (next) next.forceActiveFocus()

    // A notch is 120; a touchpad sends smaller parts, summed to whole steps.
    property real wheelRest: 0
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: function(event) {
            spinner.wheelRest += event.angleDelta.y
            while (Math.abs(spinner.wheelRest) >= 120) {
                const down = spinner.wheelRest < 0
                spinner.step(down ? 1 : -1)
                spinner.wheelRest += down ? 120 : -120
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 2
        border.color: Theme.primary
        visible: spinner.activeFocus
    }

    delegate: PosText {
        required property int index
        text: spinner.pad(index)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 28
        font.weight: Font.ExtraBold
        // Values two away still read as large text (3:1) in both themes.
        opacity: 1.0 - Math.abs(Tumbler.displacement) / 4
        TapHandler {
            onTapped: {
                spinner.forceActiveFocus()
                spinner.currentIndex = parent.index
            }
        }
    }
}
