import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The photo of a category or item: preview and the three ways to a new one.
Column {
    id: root
    property string label: ""
    property string imageUrl: ""
    property string preview: ""   // the new photo as a data: address
    property string buttonText: ""
    property bool busy: false
    property bool wide: false
    property string placeholderIcon: "restaurant"
    signal pick()
    signal takePhoto()
    signal generate()
    spacing: 8

    PosText { text: root.label; font.pixelSize: 14; font.weight: Font.Bold }
    Item {
        id: frame
        objectName: "photoPreview"
        width: parent.width
        // A banner over the room an on-screen keyboard leaves, or 4:3.
        height: root.wide ? Math.max(100, Math.min(180, (Window.height - Overlays.keyboardInset) * 0.22)) : width * 0.75
        PosBox { anchors.fill: parent; radius: 12; color: Theme.dark ? "#1E293B" : "#F1F5F9" }
        Image {
            id: picture
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            source: root.preview.length > 0 ? root.preview : (/^https?:\/\//i.test(root.imageUrl) ? root.imageUrl : "")
        }
        PosSpinner { visible: picture.status === Image.Loading; anchors.centerIn: parent; width: 24; height: 24; color: Theme.primary }
        Column {
            visible: picture.source.toString().length === 0 || picture.status === Image.Error
            anchors.centerIn: parent
            spacing: 6
            PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 40; name: root.placeholderIcon; color: Theme.inkMuted }
            PosText { text: L10n.posText("adminNoPhotoYet", "No photo yet", L10n.revision); color: Theme.inkMuted }
        }
    }
    Grid {
        id: buttons
        // A row only while the platform's text scale keeps a 14 pt label within 18 pt.
        readonly property bool inRow: root.width >= 560 && 14 * AdminMenuKit.textScale <= 18
        columns: inRow ? 3 : 1
        spacing: 8
        width: parent.width
        readonly property real cell: inRow ? (width - 16) / 3 : width
        PosDialogButton { objectName: "photoButton"; width: buttons.cell; kind: "outlined"; icon: "image"; text: root.buttonText; enabled: !root.busy; onClicked: root.pick() }
        PosDialogButton { objectName: "takePhotoButton"; width: buttons.cell; kind: "outlined"; icon: "photo_camera"; text: "Take photo"; enabled: !root.busy; onClicked: root.takePhoto() }
        PosDialogButton { objectName: "generateButton"; width: buttons.cell; kind: "outlined"; icon: "auto_awesome"; busy: root.busy; text: "Generate with AI"; enabled: !root.busy; onClicked: root.generate() }
    }
}
