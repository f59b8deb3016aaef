import QtQuick
import QtQuick.Dialogs

// The computer's open-file dialog, filtered to pictures; closes with the file's address or nothing.
Item {
    id: root
    objectName: "adminPictureFileDialog"
    property bool autoOpen: true
    FileDialog {
        id: dialog
        title: "Choose a photo"
        nameFilters: ["Pictures (*.jpg *.jpeg *.png *.webp *.bmp *.gif)"]
        onAccepted: Overlays.closeFrom(root, selectedFile.toString())
        onRejected: Overlays.dismissFrom(root)
    }
    Component.onCompleted: if (autoOpen) dialog.open()
}
