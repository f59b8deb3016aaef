import QtQuick
import QtQuick.Controls
import Kovra.Kit

// A titled switch that shows the saved value again after a tap; the owner saves.
Rectangle {
    id: switchRow
    property string switchName: ""
    property string title: ""
    property string hint: ""
    property bool checked: false
    signal toggled(bool on)
    width: parent ? parent.width : 0
    height: visible ? Math.max(52, texts.implicitHeight + 20) : 0
    radius: 12
    color: Theme.surfaceMuted
    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: toggle.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        PosText { width: parent.width; text: switchRow.title; font.weight: Font.Bold; wrapMode: Text.Wrap }
        PosText {
            width: parent.width
            visible: switchRow.hint.length > 0
            text: switchRow.hint
            font.pixelSize: 12
            color: Theme.inkMuted
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        objectName: switchRow.switchName
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: switchRow.checked
        onToggled: {
            switchRow.toggled(checked)
            checked = Qt.binding(function() { return switchRow.checked })
        }
    }
}
