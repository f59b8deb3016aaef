import QtQuick
import Kovra.Kit

// Six boxes over a transparent digits-only field.
Item {
    id: entry
    property string text: ""
    property color accent: Theme.primary
    property bool busy: false
    signal edited(string value)
    signal caretMoved()
    readonly property int length: 6
    readonly property real boxWidth: Math.max(34, Math.min(48, ((width > 0 ? width : 320) - 40) / 6))
    width: parent ? parent.width : 320
    height: 52
    function takeFocus() { field.forceActiveFocus() }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Repeater {
            model: entry.length
            Rectangle {
                readonly property bool filled: index < field.text.length
                readonly property bool current: field.activeFocus && index === field.text.length
                width: entry.boxWidth
                height: 52
                radius: 12
                color: filled || current ? Theme.softBackground(entry.accent, Theme.dark) : Theme.surfaceMuted
                border.width: current ? 2 : 1
                border.color: current ? entry.accent : filled ? Theme.alpha(entry.accent, 0.35) : Theme.border
                Rectangle {
                    visible: parent.filled
                    anchors.centerIn: parent
                    width: 10; height: 10; radius: 5
                    color: entry.accent
                }
                Rectangle {
                    visible: parent.current
                    anchors.centerIn: parent
                    width: 2; height: 22
                    color: entry.accent
                }
            }
        }
    }
    TextInput {
        id: field
        anchors.fill: parent
        opacity: 0
        enabled: !entry.busy
        maximumLength: entry.length
        validator: RegularExpressionValidator { regularExpression: /\d{0,6}/ }
        inputMethodHints: Qt.ImhDigitsOnly
        echoMode: TextInput.Password
        passwordCharacter: "•"
        selectByMouse: false
        text: entry.text
        onTextEdited: entry.edited(text)
        // A caret move of its own (text already in step with the page).
        onCursorPositionChanged: if (activeFocus && text === entry.text) entry.caretMoved()
    }
    MouseArea {
        anchors.fill: parent
        enabled: !entry.busy
        onClicked: { field.forceActiveFocus(); Qt.inputMethod.show() }
    }
}
