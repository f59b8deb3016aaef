import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A search field with its hint and, while it holds text, a clear button.
Rectangle {
    id: root
    property string placeholder: ""
    property string clearTooltip: L10n.text("commonClear", L10n.revision)
    property alias text: field.text
    signal edited(string text)
    signal cleared()

    implicitHeight: 46
    radius: 14
    color: Theme.surface
    border.color: field.activeFocus ? Theme.primary : Theme.border

    PosIcon { x: 14; width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter; name: "search"; color: Theme.inkMuted }
    TextField {
        id: field
        objectName: "searchInput"
        x: 40
        width: parent.width - 40 - (clear.visible ? 40 : 8)
        anchors.verticalCenter: parent.verticalCenter
        background: null
        font.family: Theme.fontFamily
        font.pixelSize: 15
        color: Theme.ink
        placeholderText: root.placeholder
        placeholderTextColor: Theme.inkFaint
        inputMethodHints: Qt.ImhNoPredictiveText
        onTextEdited: root.edited(text)
    }
    PosIconButton {
        id: clear
        objectName: "searchClear"
        visible: field.text.trim().length > 0
        width: 36; height: 36
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        icon: "close"
        tooltip: root.clearTooltip
        onClicked: { field.text = ""; root.cleared() }
    }
}
