import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The form may refuse what was typed: the field then shows the form's text again.
Rectangle {
    id: box
    property QtObject form: null
    readonly property alias input: field
    signal submitted()
    height: 56
    radius: 12
    color: Theme.surfaceMuted
    border.color: field.activeFocus ? Theme.primary : Theme.border
    border.width: field.activeFocus ? 2 : 1
    TextField {
        id: field
        anchors.left: parent.left
        anchors.right: suffix.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        background: null
        font.family: Theme.fontFamily
        font.pixelSize: 24
        font.weight: Font.ExtraBold
        color: Theme.ink
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        placeholderText: box.form ? box.form.valueHint : "0"
        placeholderTextColor: Theme.inkFaint
        text: box.form ? box.form.valueText : ""
        onTextEdited: {
            box.form.valueText = text
            if (text !== box.form.valueText)
                text = box.form.valueText
        }
        onAccepted: box.submitted()
    }
    PosText {
        id: suffix
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: box.form ? box.form.valueSuffix : ""
        font.pixelSize: 16
        font.weight: Font.Bold
        color: Theme.inkMuted
    }
}
