import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Kovra.Kit
import "qrc:/widgets"

// The DQR-222's idle slides and sound slots: list, add, replace, remove and
// play. Every rule lives in Dqr222AdvertisementPageState.
Item {
    id: root
    objectName: "dqr222AdvertisementPage"
    property QtObject state: null

    readonly property bool wide: state ? state.isWide(body.width) : false
    readonly property color red: "#B91C1C"
    readonly property color green: "#047857"
    readonly property bool busy: state !== null && state.busy

    function closePage() { if (state) state.close(); Overlays.dismissFrom(root) }

    Connections {
        target: root.state
        function onImagePickRequested() { imageDialog.open() }
        function onSoundPickRequested() { soundDialog.open() }
    }
    FileDialog {
        id: imageDialog
        title: "Choose a 320 × 480 JPEG"
        nameFilters: ["JPEG images (*.jpg *.jpeg)"]
        onAccepted: root.state.slideChosen(selectedFile.toString())
    }
    FileDialog {
        id: soundDialog
        title: "Choose an MP3"
        nameFilters: ["MP3 audio (*.mp3)"]
        onAccepted: root.state.soundChosen(selectedFile.toString())
    }

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }
    Rectangle { anchors.fill: parent; color: Theme.canvas }

    Item {
        id: appBar
        width: parent.width
        height: 60
        PosText { anchors.left: parent.left; anchors.leftMargin: 20; anchors.verticalCenter: parent.verticalCenter; text: "DQR images"; font.pixelSize: 19; font.weight: Font.Bold }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PosIconButton { objectName: "refreshButton"; icon: "refresh"; tooltip: "Read images and audio from the display"; enabled: !root.busy; opacity: enabled ? 1 : 0.4; onClicked: root.state.refresh() }
            PosIconButton { objectName: "closeButton"; icon: "close"; tooltip: "Close"; onClicked: root.closePage() }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }

    Flickable {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: page.height + 40
        clip: true
        Column {
            id: page
            x: 20; y: 20
            width: body.width - 40
            spacing: 16

            Rectangle {
                objectName: "statusBanner"
                visible: root.state !== null && root.state.statusMessage.length > 0
                width: parent.width
                height: statusText.implicitHeight + 24
                radius: 12
                color: root.state && root.state.statusIsError ? "#FEE2E2" : "#D1FAE5"
                PosText {
                    id: statusText
                    x: 14; y: 12
                    width: parent.width - 28
                    text: root.state ? root.state.statusMessage : ""
                    color: root.state && root.state.statusIsError ? root.red : root.green
                    wrapMode: Text.WordWrap
                }
            }

            // Wide: lists on the left (3 parts), guide and composers on the right (2 parts).
            Row {
                visible: root.wide
                width: parent.width
                spacing: 16
                Column {
                    width: (parent.width - 16) * 3 / 5
                    spacing: 16
                    Loader { width: parent.width; sourceComponent: root.wide ? slideList : null }
                    Loader { width: parent.width; sourceComponent: root.wide ? audioList : null }
                }
                Column {
                    width: (parent.width - 16) * 2 / 5
                    spacing: 16
                    Loader { width: parent.width; sourceComponent: root.wide ? guide : null }
                    Loader { width: parent.width; sourceComponent: root.wide ? composer : null }
                    Loader { width: parent.width; sourceComponent: root.wide && root.state && root.state.hasPickedSound ? audioComposer : null }
                }
            }
            Column {
                visible: !root.wide
                width: parent.width
                spacing: 16
                Loader { width: parent.width; sourceComponent: !root.wide ? guide : null }
                Loader { width: parent.width; sourceComponent: !root.wide ? composer : null }
                Loader { width: parent.width; sourceComponent: !root.wide && root.state && root.state.hasPickedSound ? audioComposer : null }
                Loader { width: parent.width; sourceComponent: !root.wide ? slideList : null }
                Loader { width: parent.width; sourceComponent: !root.wide ? audioList : null }
            }
        }
    }

    Component {
        id: guide
        Dqr222AdvertisementPageCard {
            objectName: "guideCard"
            PosText { text: "How these images change"; font.pixelSize: 16; font.weight: Font.Bold }
            PosText { width: parent.width; wrapMode: Text.WordWrap; color: Theme.inkMuted; text: "The DQR keeps the slides on the display itself. When it is idle — not showing the cart or a payment QR — it plays every JPEG stored there, one after another, about every 5 seconds." }
            PosText { width: parent.width; wrapMode: Text.WordWrap; color: Theme.inkMuted; text: "This screen reads that list. There is no fixed number of slides. If the display has 3 images you will see 3. If it has 8 you will see 8. Every image in the list can be replaced or removed." }
            Repeater {
                model: ["Tap Replace on the slide you want to change.",
                        "Choose a portrait JPEG that is exactly 320 × 480 pixels and under 100 KB.",
                        "Tap Save to display. The new picture is written over the same file name, so only that slide changes.",
                        "When the display is idle again, that new picture is in the rotation. Cart and payment screens are not replaced by these slides."]
                delegate: Row {
                    width: parent.width
                    spacing: 10
                    Rectangle { width: 24; height: 24; radius: 12; color: Theme.fillFor(Theme.primary)
                        PosText { anchors.centerIn: parent; text: index + 1; color: "white"; font.pixelSize: 12; font.weight: Font.Bold } }
                    PosText { width: parent.width - 34; wrapMode: Text.WordWrap; text: modelData }
                }
            }
            PosText { width: parent.width; wrapMode: Text.WordWrap; color: Theme.inkMuted; font.pixelSize: 13; text: "Add image creates a new slide. Remove deletes only that file. Keep the cable connected until the success message, and wait until a payment QR has finished. Audio below is read from the same display. Listen plays it on the display speaker. Replace writes a new MP3 over that sound." }
        }
    }

    Component {
        id: slideList
        Dqr222AdvertisementPageCard {
            objectName: "slideListCard"
            Item {
                width: parent.width; height: 40
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: "On this display"; font.pixelSize: 16; font.weight: Font.Bold }
                    PosText { objectName: "slidesSubtitle"; text: root.state ? root.state.slidesSubtitle : ""; color: Theme.inkMuted; font.pixelSize: 13 }
                }
                Dqr222AdvertisementPageSmallButton { objectName: "addImageButton"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; label: "Add image"; active: !root.busy; onClicked: root.state.pickSlide("") }
            }
            PosSpinner { visible: root.state !== null && root.state.loading; width: 28; height: 28; color: Theme.primary }
            PosText {
                visible: root.state !== null && !root.state.loading && root.state.slides.length === 0
                width: parent.width; wrapMode: Text.WordWrap; color: Theme.inkMuted
                text: "Nothing is stored yet. Add a 320 × 480 JPEG and it becomes the first idle slide."
            }
            Repeater {
                model: root.state && !root.state.loading ? root.state.slides : []
                delegate: Rectangle {
                    width: parent.width; height: 52; radius: 10
                    color: modelData.isTarget ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12) : "transparent"
                    border.color: modelData.isTarget ? Theme.primary : Theme.border
                    PosText { x: 12; anchors.verticalCenter: parent.verticalCenter; text: modelData.position; color: Theme.inkMuted; font.weight: Font.Bold }
                    Column {
                        x: 44; anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 44 - 150
                        PosText { width: parent.width; text: modelData.name; elide: Text.ElideRight; font.weight: Font.DemiBold }
                        PosText { text: modelData.sizeText; color: Theme.inkMuted; font.pixelSize: 12 }
                    }
                    Row {
                        anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Dqr222AdvertisementPageSmallButton { label: "Replace"; active: !root.busy; onClicked: root.state.pickSlide(modelData.name) }
                        PosIconButton { icon: "delete"; tooltip: "Remove"; enabled: !root.busy; opacity: enabled ? 1 : 0.4; onClicked: root.state.removeSlide(modelData.name) }
                    }
                }
            }
        }
    }

    Component {
        id: composer
        Dqr222AdvertisementPageCard {
            objectName: "composerCard"
            PosText { text: root.state ? root.state.composerTitle : ""; font.pixelSize: 16; font.weight: Font.Bold }
            PosText { width: parent.width; wrapMode: Text.WordWrap; color: Theme.inkMuted; text: root.state ? root.state.composerText : "" }
            Image {
                visible: root.state !== null && root.state.hasPickedSlide
                width: parent.width; height: visible ? 220 : 0
                fillMode: Image.PreserveAspectFit
                source: root.state ? root.state.pickedSlideSource : ""
            }
            PosText { visible: root.state !== null && root.state.hasPickedSlide; text: root.state ? root.state.pickedDescription : ""; color: Theme.inkMuted; font.pixelSize: 13 }
            PosText { visible: root.state !== null && root.state.hasPickedSlide; text: "File name on the display"; font.pixelSize: 13 }
            TextField {
                objectName: "fileNameField"
                visible: root.state !== null && root.state.hasPickedSlide
                width: parent.width
                color: Theme.ink
                enabled: root.state !== null && root.state.fileNameEditable
                text: root.state ? root.state.fileName : ""
                onTextEdited: root.state.fileName = text
            }
            PosText { visible: root.state !== null && root.state.hasPickedSlide; text: root.state ? root.state.fileNameHint : ""; color: Theme.inkMuted; font.pixelSize: 12 }
            Row {
                visible: root.state !== null && root.state.hasPickedSlide
                spacing: 10
                PosPrimaryButton { objectName: "saveSlideButton"; text: "Save to display"; icon: "cloud_upload"; busy: root.busy; busyKeepsLabel: true; action: function() { root.state.saveSlide() } }
                Dqr222AdvertisementPageSmallButton { anchors.verticalCenter: parent.verticalCenter; label: "Cancel"; active: !root.busy; onClicked: root.state.cancelSlide() }
            }
        }
    }

    Component {
        id: audioList
        Dqr222AdvertisementPageCard {
            objectName: "audioListCard"
            PosText { text: "Audio on this display"; font.pixelSize: 16; font.weight: Font.Bold }
            PosText { objectName: "audioSubtitle"; width: parent.width; wrapMode: Text.WordWrap; text: root.state ? root.state.audioSubtitle : ""; color: root.state && root.state.audioSubtitleIsError ? root.red : Theme.inkMuted; font.pixelSize: 13 }
            PosSpinner { visible: root.state !== null && root.state.loading; width: 28; height: 28; color: Theme.primary }
            Repeater {
                model: root.state && !root.state.loading ? root.state.audioRows : []
                delegate: Rectangle {
                    width: parent.width; height: 52; radius: 10
                    color: modelData.highlighted ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12) : "transparent"
                    border.color: Theme.border
                    PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "volume_up"; color: modelData.stored ? Theme.primary : Theme.inkFaint }
                    Column {
                        x: 44; anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 44 - 170
                        PosText { width: parent.width; text: modelData.label; elide: Text.ElideRight; font.weight: Font.DemiBold }
                        PosText { width: parent.width; text: modelData.detail; elide: Text.ElideRight; color: Theme.inkMuted; font.pixelSize: 12 }
                    }
                    Row {
                        anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Dqr222AdvertisementPageSmallButton { label: "Listen"; active: modelData.stored && !root.busy; onClicked: root.state.playOnDevice(modelData.storedName) }
                        Dqr222AdvertisementPageSmallButton { visible: modelData.slot; label: modelData.slotAction; active: !root.busy; onClicked: root.state.pickSound(modelData.name) }
                    }
                }
            }
        }
    }

    Component {
        id: audioComposer
        Dqr222AdvertisementPageCard {
            objectName: "audioComposerCard"
            PosText { text: root.state ? root.state.soundComposerTitle : ""; font.pixelSize: 16; font.weight: Font.Bold }
            PosText { width: parent.width; wrapMode: Text.WordWrap; color: Theme.inkMuted; text: root.state ? root.state.soundComposerText : "" }
            PosText { text: root.state ? root.state.soundLine : ""; font.pixelSize: 13 }
            Row {
                spacing: 10
                PosPrimaryButton { text: "Save to display"; icon: "cloud_upload"; busy: root.busy; busyKeepsLabel: true; action: function() { root.state.saveSound() } }
                Dqr222AdvertisementPageSmallButton { anchors.verticalCenter: parent.verticalCenter; label: "Listen"; active: !root.busy; onClicked: root.state.previewSound() }
                Dqr222AdvertisementPageSmallButton { anchors.verticalCenter: parent.verticalCenter; label: "Cancel"; active: !root.busy; onClicked: root.state.cancelSound() }
            }
        }
    }
}
