import QtQuick
import QtQuick.Dialogs
import Kovra.Kit

// The computer's open or save dialog; closes with the chosen file's URL, or nothing.
Item {
    id: root
    objectName: "adminFileDialog"
    property string mode: "open"
    property string title: ""
    property var nameFilters: []
    // The folder the dialog starts in, and the file a save proposes in it.
    property url folder
    property url proposedFile
    property bool autoOpen: true

    FileDialog {
        id: dialog
        objectName: "adminNativeFileDialog"
        title: root.title
        fileMode: root.mode === "save" ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: root.nameFilters
        onAccepted: Overlays.closeFrom(root, dialog.selectedFile)
        onRejected: Overlays.dismissFrom(root)
    }
    Component.onCompleted: {
        if (root.folder.toString().length > 0)
            dialog.currentFolder = root.folder
        if (root.proposedFile.toString().length > 0)
            dialog.selectedFile = root.proposedFile
        if (root.autoOpen)
            dialog.open()
    }
}
