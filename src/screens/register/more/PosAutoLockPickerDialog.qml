import QtQuick
import "qrc:/screens"

// The auto-lock picker as a dialog of the overlay host: closes with its choice.
AutoLockPicker {
    id: root
    onClosed: Overlays.closeFrom(root, true)
}
