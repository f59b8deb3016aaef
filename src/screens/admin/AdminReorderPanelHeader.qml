import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Title, hint, the "Unsaved" mark and Save of one reorder list.
Item {
    id: root
    property string title: ""
    property string hint: ""
    property bool unsaved: false
    property bool canSave: false
    property bool saving: false
    signal save()
    height: 72

    Column {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 32 - trailing.width
        PosText { width: parent.width; text: root.title; font.weight: Font.Bold; elide: Text.ElideRight }
        PosText { width: parent.width; text: root.hint; font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        PosText { visible: root.unsaved; anchors.verticalCenter: parent.verticalCenter; text: L10n.posText("adminUnsaved", "Unsaved", L10n.revision); color: Theme.primaryInk; font.weight: Font.Bold }
        PosDialogButton {
            objectName: "saveOrder"
            text: root.saving ? "" : L10n.text("commonSave", L10n.revision)
            enabled: root.canSave
            opacity: enabled ? 1 : 0.5
            onClicked: root.save()
            PosSpinner { visible: root.saving; anchors.centerIn: parent; width: 18; height: 18; color: "white" }
        }
    }
}
