import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A two-line notes field with a notes icon. Enter adds a line unless
// enterSubmits, when it submits instead.
TextArea {
    id: root
    property bool enterSubmits: false
    signal edited(string text)
    signal submitted()

    wrapMode: TextEdit.Wrap
    font.pixelSize: 15
    placeholderTextColor: Theme.inkFaint
    leftPadding: 40
    // Two visible lines.
    height: Math.max(implicitHeight, 2 * font.pixelSize * 1.4 + topPadding + bottomPadding)
    onTextChanged: if (activeFocus) root.edited(text)
    Keys.onReturnPressed: function(event) {
        if (root.enterSubmits) {
            event.accepted = true
            root.submitted()
        } else {
            event.accepted = false
        }
    }
    Keys.onEnterPressed: function(event) {
        if (root.enterSubmits) {
            event.accepted = true
            root.submitted()
        } else {
            event.accepted = false
        }
    }
    PosIcon {
        x: 12
        y: root.topPadding + 2
        name: "notes"
        width: 18
        height: 18
        color: Theme.inkFaint
    }
}
