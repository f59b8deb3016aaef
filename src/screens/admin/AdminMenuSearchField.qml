import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A one-line search box of the menu pages, optionally with a clear button.
Item {
    id: root
    property alias text: field.text
    property string hint: ""
    property bool clearable: false
    signal edited(string text)
    implicitHeight: 44

    PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; borderWidth: 1; borderColor: Theme.border }
    PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "search"; color: Theme.inkMuted }
    TextField {
        id: field
        x: 36
        width: parent.width - 36 - (clear.visible ? 36 : 4)
        anchors.verticalCenter: parent.verticalCenter
        // The icon already keeps the text off the edge: the whole width is for the hint
        // ("Search items in all categories" in a 280 px field).
        leftPadding: 0
        rightPadding: 0
        placeholderText: root.hint
        placeholderTextColor: Theme.inkMuted
        background: null
        onTextEdited: root.edited(text)
    }
    PosIconButton {
        id: clear
        objectName: "clearSearch"
        visible: root.clearable && field.text.length > 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        icon: "close"
        tooltip: L10n.text("commonClear", L10n.revision)
        onClicked: { field.text = ""; root.edited("") }
    }
}
