import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The line note: sent 280 ms after the last edit, at once on done.
Rectangle {
    id: root
    property int lineIndex: -1
    property string lineKey: ""
    property string initialText: ""
    property QtObject linesState: null

    objectName: "lineNote"
    height: 44
    radius: 10
    color: Theme.surfaceMuted
    border.color: field.activeFocus ? Theme.primary : Theme.border

    PosIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "chat_bubble_outline"; color: Theme.inkMuted }
    TextField {
        id: field
        objectName: "lineNoteField"
        x: 34
        width: parent.width - 44
        anchors.verticalCenter: parent.verticalCenter
        background: null
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.ink
        placeholderText: L10n.text("cartItemNoteHint", L10n.revision)
        placeholderTextColor: Theme.inkFaint
        text: root.initialText
        onTextEdited: root.linesState.noteEdited(root.lineIndex, text)
        // Done keeps the keys here: with no field focused they would be read
        // as a barcode. Only the on-screen keyboard goes away.
        onAccepted: {
            root.linesState.noteDone(root.lineIndex, text)
            Qt.inputMethod.hide()
        }
    }
    // A new note from the cart is taken only while nobody is typing here.
    onInitialTextChanged: if (!field.activeFocus && field.preeditText.length === 0) field.text = initialText
    onLineKeyChanged: field.text = initialText
    Component.onDestruction: if (linesState) linesState.noteClosed()
}
