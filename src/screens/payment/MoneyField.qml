import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A money entry field: what the state keeps of the typed text is shown back,
// and under it why it took no amount.
Column {
    id: root
    property string text: ""
    property string note: ""
    property real boxHeight: 48
    property string hint: "0.00"
    property string suffix: ""
    property bool highlighted: false
    property real fontSize: 16
    property int horizontalAlignment: TextInput.AlignLeft
    readonly property alias input: field
    signal edited(string text)
    signal focused()
    signal accepted()

    spacing: 4

    // The field follows the state even when it refused the keystroke.
    onTextChanged: if (field.text !== text) field.text = text

    Rectangle {
        width: parent.width
        height: root.boxHeight
        radius: 12
        color: Theme.surfaceMuted
        border.color: field.activeFocus || root.highlighted ? Theme.primary : Theme.border
        border.width: field.activeFocus || root.highlighted ? 2 : 1

        TextField {
            id: field
            anchors.left: parent.left
            anchors.right: suffixText.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            background: null
            font.family: Theme.fontFamily
            font.pixelSize: root.fontSize
            font.weight: Font.Bold
            color: Theme.ink
            horizontalAlignment: root.horizontalAlignment
            placeholderText: root.hint
            placeholderTextColor: Theme.inkFaint
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: root.text
            onTextEdited: {
                root.edited(text)
                // A refused keystroke leaves the state's text as it was, so no change
                // comes back: put the field back to what the state holds.
                if (text !== root.text)
                    text = root.text
            }
            onActiveFocusChanged: if (activeFocus) root.focused()
            onAccepted: root.accepted()
        }
        PosText {
            id: suffixText
            anchors.right: parent.right
            anchors.rightMargin: root.suffix.length > 0 ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.suffix
            color: Theme.inkMuted
            font.weight: Font.Bold
        }
    }
    PosFieldNote {
        objectName: "moneyFieldNote"
        width: parent.width
        text: root.note
    }
}
