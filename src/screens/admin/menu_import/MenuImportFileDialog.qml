import QtQuick
import QtQuick.Dialogs
import Kovra.Kit

// The native open or save dialog; answers the chosen file's URL, or nothing.
Item {
    id: root
    objectName: "menuImportFileDialog"
    property string mode: "open"
    property var nameFilters: []
    property string suggestedName: ""

    FileDialog {
        id: dialog
        fileMode: root.mode === "save" ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: root.nameFilters
        currentFile: root.suggestedName.length > 0 ? "file:///" + root.suggestedName : ""
        onAccepted: Overlays.closeFrom(root, dialog.selectedFile)
        onRejected: Overlays.dismissFrom(root)
    }
    Component.onCompleted: dialog.open()
}
