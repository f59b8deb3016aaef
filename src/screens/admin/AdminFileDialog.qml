import QtQuick
import QtQuick.Controls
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
    // The name a save writes under: the proposed one, or the last one of the same type the
    // person chose. Qt's dialog puts whatever entry it selects (a folder too) into the
    // name field when the folder changes, so the name is proposed again in each folder.
    property string saveName: ""
    // The folder the name was last proposed in: an entry Qt selects in another folder while
    // moving is not the person's choice.
    property string namedFolder: ""
    readonly property string saveSuffix: {
        const dot = root.saveName.lastIndexOf(".")
        return dot > 0 ? root.saveName.substring(dot).toLowerCase() : ""
    }

    function lastSegment(address) {
        const text = address.toString()
        return decodeURIComponent(text.substring(text.lastIndexOf("/") + 1))
    }

    function folderOf(address) {
        const text = address.toString().replace(/\/$/, "")
        return text.substring(0, text.lastIndexOf("/"))
    }

    function proposeName() {
        if (root.mode !== "save" || root.saveName.length === 0 || !dialog.visible)
            return
        const folder = dialog.currentFolder.toString()
        if (folder.length === 0)
            return
        root.namedFolder = folder.replace(/\/$/, "")
        const wanted = root.namedFolder + "/" + encodeURIComponent(root.saveName)
        if (dialog.selectedFile.toString() !== wanted)
            dialog.selectedFile = wanted
        // Qt 6.4's dialog keeps showing the entry it selected: show the name it will save under.
        const field = root.nameField()
        if (field && field.text !== root.saveName) {
            field.text = root.saveName
            field.editingFinished() // the dialog takes a typed name from here
        }
    }

    // The name field of Qt's own dialog, which it lays on the window's overlay.
    function nameField() {
        const queue = [root.Overlay.overlay]
        while (queue.length > 0) {
            const item = queue.shift()
            if (!item)
                continue
            if (item.objectName === "fileNameTextField")
                return item
            for (let i = 0; i < item.children.length; ++i)
                queue.push(item.children[i])
        }
        return null
    }

    FileDialog {
        id: dialog
        objectName: "adminNativeFileDialog"
        title: root.title
        fileMode: root.mode === "save" ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: root.nameFilters
        onCurrentFolderChanged: Qt.callLater(root.proposeName)
        onSelectedFileChanged: {
            const name = root.lastSegment(dialog.selectedFile)
            if (root.mode === "save" && root.saveSuffix.length > 0 && name.toLowerCase().endsWith(root.saveSuffix)
                    && root.folderOf(dialog.selectedFile) === root.namedFolder)
                root.saveName = name
        }
        onAccepted: Overlays.closeFrom(root, dialog.selectedFile)
        onRejected: Overlays.dismissFrom(root)
    }
    Component.onCompleted: {
        // The built-in dialog (no platform one) labels its button Open in both modes.
        if (root.mode === "save")
            dialog.acceptLabel = L10n.text("commonSave", L10n.revision)
        if (root.folder.toString().length > 0)
            dialog.currentFolder = root.folder
        if (root.proposedFile.toString().length > 0) {
            root.saveName = root.lastSegment(root.proposedFile)
            root.namedFolder = root.folderOf(root.proposedFile)
            dialog.selectedFile = root.proposedFile
        }
        if (root.autoOpen)
            dialog.open()
    }
}
