import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"
import "qrc:/screens/admin"

// The menu import page ("AI Menu Upload"). Every rule lives in AdminMenuImportScreenState;
// this file lays the state out. Texts from the server and the draft are plain text.
Rectangle {
    id: root
    objectName: "adminMenuImportScreen"
    property QtObject state: null
    // Given instead of a state (the handheld tab), the page makes its own.
    property QtObject controller: null
    onControllerChanged: if (!state && controller) state = MenuImportOpeners.embeddedState(controller)
    // The handheld tab embeds the page without its bar.
    property bool showAppBar: true
    readonly property bool handheld: width < 600 || (width <= 800 && height > width)
    readonly property string phase: state ? state.phase : "loading"
    readonly property bool busy: state ? state.busy : false
    readonly property bool idle: state ? (!state.hasRecord || state.terminal) : true
    readonly property bool showUpload: idle && !(state && state.published)
    property bool exportOpen: false
    property bool exportSettingsOpen: false

    color: Theme.dark ? Theme.canvas : "#F7F9FC"
    Component.onCompleted: Qt.callLater(function() { if (root && root.state && !root.state.loaded) root.state.load() })

    AdminPageBar {
        id: bar
        visible: root.showAppBar
        height: visible ? implicitHeight : 0
        width: parent.width
        title: root.state ? root.state.title : ""
        onClose: Overlays.dismissFrom(root)
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: actionBar.visible ? actionBar.top : parent.bottom
        width: parent.width
        contentHeight: content.implicitHeight + 32
        clip: true

        Column {
            id: content
            objectName: "menuImportContent"
            width: Math.min(1000, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 14

            // Introduction (wide only).
            Rectangle {
                objectName: "menuImportIntro"
                visible: !root.handheld && root.state !== null && !root.state.reviewing && !root.state.published
                         && root.phase !== "outlet" && root.phase !== "sources" && root.idle
                width: parent.width
                height: visible ? introColumn.implicitHeight + 28 : 0
                radius: 18
                color: Theme.dark ? Theme.surface : "#EEF6F2"
                Column {
                    id: introColumn
                    x: 16; y: 14
                    width: parent.width - 32
                    spacing: 8
                    Row {
                        spacing: 10
                        PosIcon { width: 22; height: 22; name: "menu_book"; color: Theme.primary }
                        PosText { text: "Add items to your menu"; font.pixelSize: 17; font.bold: true }
                    }
                    PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted
                              text: "Upload a photo, PDF, or spreadsheet. You review every price before anything is saved." }
                    Flow {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: ["Photo", "PDF", "CSV / Excel", root.state ? root.state.limitText : ""]
                            delegate: Rectangle {
                                required property string modelData
                                height: 26; width: chip.implicitWidth + 20; radius: 13
                                color: Theme.surface; border.color: Theme.border
                                PosText { id: chip; anchors.centerIn: parent; text: modelData; font.pixelSize: 12 }
                            }
                        }
                    }
                }
            }

            // Step rail.
            Row {
                objectName: "menuImportSteps"
                visible: root.state !== null && root.state.showSteps
                spacing: 8
                Repeater {
                    model: root.state ? root.state.stepLabels : []
                    delegate: Rectangle {
                        required property string modelData
                        required property int index
                        readonly property bool current: root.state && index === root.state.currentStep
                        readonly property bool done: root.state && index < root.state.currentStep
                        height: 30; width: stepText.implicitWidth + 28; radius: 15
                        color: current ? Theme.primary : done ? "#D1FADF" : Theme.surfaceMuted
                        PosText { id: stepText; anchors.centerIn: parent; text: (index + 1) + ". " + modelData
                                  color: current ? "#FFFFFF" : done ? "#054F31" : Theme.ink; font.pixelSize: 13; font.bold: current }
                    }
                }
            }

            ProgressBar {
                objectName: "menuImportBusyBar"
                visible: root.busy
                indeterminate: true
                width: parent.width
            }

            // Message line.
            Rectangle {
                objectName: "menuImportError"
                visible: root.state !== null && root.state.error.length > 0
                width: parent.width
                height: visible ? Math.max(48, errorText.implicitHeight + 20) : 0
                radius: 12
                color: Theme.dark ? "#3B1219" : "#FEF3F2"
                PosIcon { id: errorIcon; x: 12; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "error_outline"; color: "#B42318" }
                PosText {
                    id: errorText
                    anchors.left: errorIcon.right; anchors.leftMargin: 10
                    anchors.right: retry.left; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    color: "#B42318"
                    text: root.state ? root.state.error : ""
                }
                PosTextAction { id: retry; objectName: "menuImportRetry"; anchors.right: parent.right; anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter; text: "Retry"; onClicked: root.state.refresh() }
            }

            // Source choice.
            Column {
                objectName: "menuImportSources"
                visible: root.showUpload && (root.phase === "sources")
                width: parent.width
                spacing: 10
                Row {
                    spacing: 12
                    Rectangle { width: 44; height: 44; radius: 14; color: Theme.surfaceMuted; border.color: Theme.border
                                PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "menu_book"; color: Theme.primary } }
                    Column {
                        PosText { text: "AI Menu Upload"; font.pixelSize: 18; font.weight: Font.ExtraBold }
                        PosText { text: "Pick one way. You confirm every price before it is saved."; color: Theme.inkMuted }
                    }
                }
                Repeater {
                    model: [
                        { key: "photo", icon: "article", tint: "#DBEAFE", ink: "#1D4ED8", title: "Photo or PDF",
                          subtitle: "A photo of the printed menu, a PDF, or a spreadsheet.",
                          hint: "Best when the menu is already on paper or in a file." },
                        { key: "voice", icon: "mic", tint: "#FFEDD5", ink: "#C2410C", title: "Voice",
                          subtitle: "Say each item, then its price.", hint: "Best for a short list you can read aloud." },
                        { key: "zomato", icon: "", tint: "#E23744", ink: "#FFFFFF", title: "Zomato",
                          subtitle: "Paste the outlet share link from the partner app.",
                          hint: "Best when this menu is already live on Zomato." }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "sourceTile_" + modelData.key
                        width: content.width
                        height: 92
                        radius: 16
                        color: Theme.dark ? "#111827" : "#FFFFFF"
                        border.color: Theme.border
                        Rectangle {
                            id: mark
                            x: 14; anchors.verticalCenter: parent.verticalCenter
                            width: 48; height: 48; radius: modelData.key === "zomato" ? 13 : 14
                            color: modelData.tint
                            PosIcon { visible: modelData.icon.length > 0; anchors.centerIn: parent; width: 24; height: 24
                                      name: modelData.icon.length > 0 ? modelData.icon : "close"; color: modelData.ink }
                            PosText { visible: modelData.key === "zomato"; anchors.centerIn: parent; text: "zomato"
                                      color: "#FFFFFF"; font.weight: Font.ExtraBold; font.pixelSize: 11; font.letterSpacing: -0.5 }
                        }
                        Column {
                            anchors.left: mark.right; anchors.leftMargin: 14
                            anchors.right: chevron.left; anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            PosText { text: modelData.title; font.pixelSize: 16; font.bold: true }
                            PosText { width: parent.width; elide: Text.ElideRight; text: modelData.subtitle; font.pixelSize: 13 }
                            PosText { width: parent.width; elide: Text.ElideRight; text: modelData.hint; color: Theme.inkMuted; font.pixelSize: 12 }
                        }
                        PosIcon { id: chevron; anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter
                                  width: 18; height: 18; name: "chevron_right"; color: Theme.inkMuted }
                        MouseArea { anchors.fill: parent; enabled: !root.busy; onClicked: root.state.applySource(modelData.key) }
                    }
                }
            }

            // Outlet-link panel (always light).
            Rectangle {
                id: outlet
                objectName: "menuImportOutlet"
                visible: root.showUpload && root.phase === "outlet"
                width: parent.width
                height: visible ? outletColumn.implicitHeight + 32 : 0
                radius: 18
                color: "#FFFFFF"
                border.color: "#E4E7EC"
                Material.theme: Material.Light
                Material.accent: "#E23744"
                Column {
                    id: outletColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Row {
                        spacing: 10
                        PosIconButton { objectName: "outletBack"; icon: "chevron_left"; tooltip: "Back"; enabled: !root.busy
                                        color: "#344054"; onClicked: root.state.backToSources() }
                        Rectangle { width: 46; height: 46; radius: 12.9; color: "#E23744"
                                    PosText { anchors.centerIn: parent; text: "zomato"; color: "#FFFFFF"; font.weight: Font.ExtraBold
                                              font.pixelSize: 10; font.letterSpacing: -0.5 } }
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: "Zomato menu"; font.pixelSize: 16; font.bold: true; color: "#101828" }
                    }
                    TextField {
                        id: link
                        objectName: "outletLink"
                        width: parent.width
                        enabled: !root.busy
                        placeholderText: "Outlet link or restaurant ID — https://www.zomato.com/…"
                        onAccepted: root.state.fetchZomato(text)
                    }
                    Button {
                        objectName: "outletFetch"
                        width: parent.width
                        height: 48
                        enabled: !root.busy
                        text: root.busy ? "" : "Fetch menu"
                        highlighted: true
                        onClicked: root.state.fetchZomato(link.text)
                        BusyIndicator { anchors.centerIn: parent; width: 18; height: 18; running: root.busy; visible: root.busy }
                    }
                    PosText { width: parent.width; wrapMode: Text.Wrap; color: "#475467"; font.pixelSize: 13
                              text: "In the Zomato Partner app, open Manage outlet, tap share, and paste the link. A restaurant ID works too." }
                    Button {
                        objectName: "outletPartnerApp"
                        width: parent.width
                        height: 46
                        flat: true
                        Material.foreground: "#E23744"
                        enabled: !root.busy
                        text: "Open Zomato Partner app"
                        onClicked: root.state.openPartnerApp()
                    }
                }
            }

            // Upload panel.
            Rectangle {
                objectName: "menuImportUpload"
                visible: root.showUpload && root.phase === "file"
                width: parent.width
                height: visible ? uploadColumn.implicitHeight + 32 : 0
                radius: 18
                color: Theme.surface
                border.color: Theme.border
                Column {
                    id: uploadColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Row {
                        spacing: 10
                        PosIcon { width: 22; height: 22; name: "article"; color: Theme.primary }
                        PosText { text: "Photo, PDF, or spreadsheet"; font.pixelSize: 16; font.bold: true }
                    }
                    PosTextAction { objectName: "uploadTemplate"; text: "Download demo sample (.xlsx)"; onClicked: if (!root.busy) root.state.downloadTemplate() }
                    Rectangle {
                        objectName: "uploadDropArea"
                        width: parent.width
                        height: 110
                        radius: 14
                        color: Theme.surfaceMuted
                        border.color: Theme.border
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; name: "cloud_upload"; color: Theme.primary }
                            PosText { anchors.horizontalCenter: parent.horizontalCenter; text: "Choose a menu file"; font.bold: true }
                            PosText { anchors.horizontalCenter: parent.horizontalCenter; text: root.state ? root.state.limitText : ""; color: Theme.inkMuted; font.pixelSize: 12 }
                        }
                        MouseArea { anchors.fill: parent; enabled: !root.busy && root.state && root.state.loaded; onClicked: root.state.pickFile() }
                    }
                    Button {
                        objectName: "uploadTakePhoto"
                        visible: Qt.platform.os === "android" || Qt.platform.os === "ios"
                        text: "Take photo of menu"
                        enabled: !root.busy
                        onClicked: root.state.takePhoto()
                    }
                    Row {
                        visible: root.state !== null && root.state.hasFile
                        spacing: 10
                        PosText { anchors.verticalCenter: parent.verticalCenter
                                  text: root.state ? root.state.fileName + " · " + root.state.fileSizeText : "" }
                        PosTextAction { objectName: "uploadClear"; text: "Clear"; onClicked: if (!root.busy) root.state.clearFile() }
                    }
                    Row {
                        spacing: 8
                        Switch {
                            objectName: "uploadAiAssist"
                            checked: root.state ? root.state.aiAssist : false
                            enabled: !root.busy && root.state !== null && root.state.aiAvailable
                            onToggled: root.state.setAiAssist(checked)
                        }
                        PosText { anchors.verticalCenter: parent.verticalCenter
                                  text: root.state && !root.state.aiAvailable && root.state.aiUnavailableReason.length > 0
                                        ? root.state.aiUnavailableReason : "Read with AI" }
                    }
                    Button {
                        objectName: "uploadRead"
                        highlighted: true
                        enabled: !root.busy && root.state !== null && root.state.hasFile
                        text: root.state && root.state.fileIsSpreadsheet ? "Import spreadsheet" : "Read this menu"
                        onClicked: root.state.upload()
                    }
                }
            }

            // Review.
            Column {
                objectName: "menuImportReview"
                visible: root.state !== null && root.state.reviewing
                width: parent.width
                spacing: 12
                Rectangle {
                    width: parent.width
                    height: reviewHead.implicitHeight + 28
                    radius: 18
                    color: Theme.dark ? Theme.surface : "#EEF6F2"
                    Column {
                        id: reviewHead
                        x: 16; y: 14
                        width: parent.width - 32
                        spacing: 6
                        PosText { text: "Ready to review · " + (root.state ? root.state.recordFileName : ""); font.pixelSize: 12; color: Theme.primary; font.bold: true }
                        PosText { text: "Edit & confirm your menu"; font.pixelSize: 18; font.bold: true }
                        PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted
                                  text: "Tweak names, prices, and categories — nothing goes live until you confirm." }
                        PosText { text: "Save edits to keep your draft on this server for this branch."; color: "#027A48"; font.pixelSize: 12 }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.state ? root.state.stats : []
                        delegate: Rectangle {
                            required property var modelData
                            readonly property int perRow: content.width >= 500 ? 4 : 2
                            width: (content.width - 24) / perRow
                            height: 64
                            radius: 14
                            color: Theme.surface
                            border.color: Theme.border
                            Column {
                                anchors.centerIn: parent
                                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.value; font.bold: true; font.pixelSize: 18 }
                                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; color: Theme.inkMuted; font.pixelSize: 11 }
                            }
                        }
                    }
                }
                PosText { text: "BROWSE BY CATEGORY"; font.pixelSize: 11; color: Theme.inkMuted; font.bold: true }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: root.state ? root.state.categoryChips : []
                        delegate: PosChoiceChip {
                            required property var modelData
                            text: modelData.label
                            selected: modelData.selected
                            onTapped: root.state.setCategoryFilter(modelData.category)
                        }
                    }
                }
                TextField {
                    objectName: "reviewSearch"
                    width: parent.width
                    placeholderText: "Search items"
                    onTextChanged: if (root.state) root.state.searchText = text
                }
                Rectangle {
                    visible: root.state !== null && root.state.rowCards.length === 0
                    width: parent.width; height: visible ? 56 : 0; radius: 12; color: Theme.surface
                    PosText { anchors.centerIn: parent; text: "No items match this search."; color: Theme.inkMuted }
                }
                Repeater {
                    model: root.state ? root.state.rowCards : []
                    delegate: Rectangle {
                        id: card
                        required property var modelData
                        readonly property bool wide: content.width > 650
                        objectName: "reviewRow_" + modelData.index
                        width: content.width
                        height: cardColumn.implicitHeight + 24
                        radius: 14
                        color: modelData.removed ? (Theme.dark ? "#1F2937" : "#F0F2F5") : Theme.surface
                        border.color: Theme.border
                        Column {
                            id: cardColumn
                            x: 12; y: 12
                            width: parent.width - 24
                            spacing: 8
                            Row {
                                width: parent.width
                                spacing: 8
                                PosIcon { width: 18; height: 18; name: "menu_book"; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                PosText { width: parent.width - 110; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter
                                          text: card.modelData.category + (card.modelData.removed ? " · Removed" : ""); font.bold: true }
                                PosIconButton { icon: "tune"; tooltip: "More item details"; enabled: !root.busy && !card.modelData.removed
                                                onClicked: root.state.editRow(card.modelData.index) }
                                PosIconButton { objectName: "reviewRemove_" + card.modelData.index
                                                icon: card.modelData.removed ? "refresh" : "delete"
                                                tooltip: card.modelData.removed ? "Restore item" : "Remove item"; enabled: !root.busy
                                                onClicked: root.state.toggleRemoved(card.modelData.index) }
                            }
                            Flow {
                                width: parent.width
                                spacing: 8
                                Rectangle {
                                    width: 52; height: 52; radius: 10; color: Theme.surfaceMuted
                                    Image { id: picture; anchors.fill: parent; fillMode: Image.PreserveAspectCrop
                                            source: card.modelData.imageUrl; visible: status === Image.Ready }
                                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; visible: picture.status !== Image.Ready
                                              name: picture.status === Image.Error ? "broken_image" : "image"; color: Theme.inkMuted }
                                    MouseArea { anchors.fill: parent; enabled: !root.busy && !card.modelData.removed
                                                onClicked: root.state.rowImage(card.modelData.index) }
                                }
                                TextField {
                                    width: card.wide ? cardColumn.width - 52 - 110 - 160 - 24 : cardColumn.width - 60
                                    placeholderText: "Item name"
                                    text: card.modelData.name
                                    enabled: !root.busy && !card.modelData.removed
                                    onTextEdited: root.state.setRowValue(card.modelData.index, "item_name", text)
                                }
                                TextField {
                                    width: card.wide ? 110 : (cardColumn.width - 8) / 2
                                    placeholderText: "Price"
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    text: card.modelData.price
                                    enabled: !root.busy && !card.modelData.removed
                                    onTextEdited: root.state.setRowValue(card.modelData.index, "price", text)
                                }
                                TextField {
                                    width: card.wide ? 160 : (cardColumn.width - 8) / 2
                                    placeholderText: "Category"
                                    text: card.modelData.category
                                    enabled: !root.busy && !card.modelData.removed
                                    onTextEdited: root.state.setRowValue(card.modelData.index, "category_name", text)
                                }
                            }
                            Row {
                                spacing: 14
                                PosText { anchors.verticalCenter: parent.verticalCenter; text: "Type: " + card.modelData.type; color: Theme.inkMuted; font.pixelSize: 12 }
                                PosText { anchors.verticalCenter: parent.verticalCenter; text: "Available: " + card.modelData.available; color: Theme.inkMuted; font.pixelSize: 12 }
                                PosTextAction { text: "Edit details"; onClicked: if (!root.busy && !card.modelData.removed) root.state.editRow(card.modelData.index) }
                            }
                        }
                    }
                }
            }

            // Published.
            Column {
                objectName: "menuImportPublished"
                visible: root.state !== null && root.state.published
                width: parent.width
                spacing: 12
                PosText { text: "Your menu is live"; font.pixelSize: 20; font.bold: true }
                Row {
                    spacing: 8
                    Repeater {
                        model: root.state ? root.state.resultTiles : []
                        delegate: Rectangle {
                            required property var modelData
                            width: (content.width - 24) / 4; height: 70; radius: 14; color: Theme.surface; border.color: Theme.border
                            Column {
                                anchors.centerIn: parent
                                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.value; color: modelData.color; font.bold: true; font.pixelSize: 20 }
                                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; color: Theme.inkMuted; font.pixelSize: 11 }
                            }
                        }
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Button { objectName: "publishedViewMenu"; text: "View menu items"; onClicked: root.state.openMenu() }
                    Button { objectName: "publishedOpenPos"; text: "Open POS"; highlighted: true; onClicked: root.state.openPos() }
                    Button { objectName: "publishedAgain"; text: "Upload another menu"; flat: true; onClicked: root.state.startOver() }
                }
            }

            // Reading or publishing.
            Rectangle {
                objectName: "menuImportProgress"
                visible: root.state !== null && root.state.hasRecord && !root.state.reviewing && !root.state.terminal
                width: parent.width
                height: visible ? progressColumn.implicitHeight + 32 : 0
                radius: 18
                color: Theme.surface
                border.color: Theme.border
                MenuImportProgressClock { id: clock }
                Column {
                    id: progressColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 8
                    readonly property bool publishing: root.state ? root.state.publishing : false
                    readonly property int percent: root.state ? root.state.progressPercent : -1
                    Row {
                        spacing: 10
                        PosIcon { width: 22; height: 22; name: "scanner"; color: Theme.primary }
                        PosText { text: progressColumn.publishing ? "Publishing menu" : "Reading menu"; font.bold: true }
                        PosText { text: (root.state ? root.state.activeRowCount : 0) + " items"; color: Theme.inkMuted }
                    }
                    PosText { text: progressColumn.publishing ? "Your menu is going live" : "AI is scanning your menu"; font.pixelSize: 18; font.bold: true }
                    PosText { width: parent.width; maximumLineCount: 2; elide: Text.ElideRight; wrapMode: Text.Wrap
                              text: root.state ? root.state.recordFileName : "" }
                    Item {
                        width: parent.width; height: 20
                        PosText { text: progressColumn.publishing ? "Publishing items" : "AI is reading your menu" }
                        PosText { anchors.right: parent.right; text: progressColumn.percent >= 0 ? progressColumn.percent + "%" : "Waiting for progress"; color: Theme.inkMuted }
                    }
                    ProgressBar { width: parent.width; indeterminate: progressColumn.percent < 0; value: Math.max(0, progressColumn.percent) / 100 }
                    PosText { objectName: "progressElapsed"; text: clock.elapsedText; color: Theme.inkMuted; font.pixelSize: 12 }
                    PosText { text: progressColumn.publishing ? "Saving your menu items…" : "Extracting dishes and prices…" }
                    PosText { width: parent.width; wrapMode: Text.Wrap; text: clock.waitLine; color: Theme.inkMuted; font.pixelSize: 12 }
                    Repeater { model: 3; delegate: Rectangle { width: progressColumn.width; height: 32; radius: 8; color: Theme.surfaceMuted } }
                    Row {
                        spacing: 8
                        Button { objectName: "progressCheck"; text: "Check status"; enabled: !root.busy; onClicked: root.state.refresh() }
                        Button { objectName: "progressDiscard"; text: "Discard draft"; flat: true; enabled: !root.busy; onClicked: root.state.cancelImport() }
                    }
                }
            }

            // Ended without publishing.
            Rectangle {
                objectName: "menuImportEnded"
                visible: root.state !== null && root.state.hasRecord && !root.state.reviewing && !root.state.published && root.state.terminal
                width: parent.width
                height: visible ? endedColumn.implicitHeight + 28 : 0
                radius: 18
                color: Theme.surface
                border.color: Theme.border
                Column {
                    id: endedColumn
                    x: 16; y: 14
                    width: parent.width - 32
                    spacing: 6
                    Row {
                        spacing: 8
                        PosIcon { width: 20; height: 20; name: "check_circle_outline"; color: Theme.inkMuted }
                        PosText { text: root.state ? root.state.endedTitle : ""; font.bold: true; font.pixelSize: 16 }
                    }
                    PosText { text: root.state ? root.state.recordFileName : ""; color: Theme.inkMuted }
                    Button { objectName: "endedStartOver"; text: "Upload another menu"; flat: true; onClicked: root.state.startOver() }
                }
            }

            PosTextAction {
                objectName: "menuImportViewErrors"
                visible: root.state !== null && root.state.showErrorsButton
                text: "View import errors"
                onClicked: if (!root.busy) root.state.viewErrors()
            }
            Rectangle {
                visible: root.state !== null && root.state.errorReport.length > 0
                width: parent.width
                height: visible ? report.implicitHeight + 24 : 0
                radius: 12
                color: Theme.surface
                border.color: Theme.border
                TextEdit {
                    id: report
                    objectName: "menuImportErrorReport"
                    x: 12; y: 12
                    width: parent.width - 24
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: Theme.ink
                    font.family: "monospace"
                    text: root.state ? root.state.errorReport : ""
                }
            }

            // Spreadsheets (wide only).
            Rectangle {
                objectName: "menuExportSection"
                visible: !root.handheld && root.showUpload
                width: parent.width
                height: visible ? exportColumn.implicitHeight + 28 : 0
                radius: 18
                color: Theme.surface
                border.color: Theme.border
                Column {
                    id: exportColumn
                    x: 16; y: 14
                    width: parent.width - 32
                    spacing: 10
                    Item {
                        width: parent.width
                        height: exportHead.implicitHeight
                        Column {
                            id: exportHead
                            width: parent.width - 40
                            PosText { text: "Advanced: spreadsheet import & export"; font.bold: true }
                            PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted; font.pixelSize: 13
                                      text: "Download a template, export your menu, or import CSV / Excel with optional AI column mapping." }
                        }
                        PosIcon { anchors.right: parent.right; width: 20; height: 20; name: root.exportOpen ? "expand_less" : "expand_more"; color: Theme.inkMuted }
                        MouseArea { objectName: "exportToggle"; anchors.fill: parent; onClicked: root.exportOpen = !root.exportOpen }
                    }
                    Button { objectName: "exportTemplate"; visible: root.exportOpen; text: "Download spreadsheet template"; enabled: !root.busy; onClicked: root.state.downloadTemplate() }
                    Column {
                        visible: root.exportOpen
                        width: parent.width
                        spacing: 8
                        PosText { text: "Export menu"; font.bold: true }
                        PosText { text: "Download your current branch menu as CSV or Excel."; color: Theme.inkMuted }
                        PosText { width: parent.width; wrapMode: Text.Wrap; font.pixelSize: 12; color: Theme.inkMuted
                                  text: "Uses the same 23 columns as the import template. Barcodes, images, translations, order-type surcharges, and time slots are not included." }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: [
                                    { format: "csv", title: "Download CSV", line: "Opens in Excel, Google Sheets, or your spreadsheet app." },
                                    { format: "xlsx", title: "Download Excel", line: "Native Excel workbook with the same import columns." }
                                ]
                                delegate: Rectangle {
                                    required property var modelData
                                    width: exportColumn.width >= 500 ? (exportColumn.width - 8) / 2 : exportColumn.width
                                    height: 110; radius: 12; color: Theme.surfaceMuted
                                    Column {
                                        x: 12; y: 10; width: parent.width - 24; spacing: 4
                                        PosText { text: modelData.title; font.bold: true }
                                        PosText { width: parent.width; wrapMode: Text.Wrap; text: modelData.line; font.pixelSize: 12; color: Theme.inkMuted }
                                        Button { objectName: "export_" + modelData.format; text: modelData.title; enabled: !root.busy
                                                 onClicked: root.state.exportMenu(modelData.format) }
                                    }
                                }
                            }
                        }
                        Item {
                            width: parent.width
                            height: settingsHead.implicitHeight
                            Column {
                                id: settingsHead
                                PosText { text: "Advanced export settings"; font.bold: true }
                                PosText { text: "Choose which menu data to include before downloading."; color: Theme.inkMuted; font.pixelSize: 12 }
                            }
                            MouseArea { objectName: "exportSettingsToggle"; anchors.fill: parent; onClicked: root.exportSettingsOpen = !root.exportSettingsOpen }
                        }
                        Repeater {
                            model: root.exportSettingsOpen && root.state ? root.state.exportSwitches : []
                            delegate: Row {
                                required property var modelData
                                spacing: 8
                                CheckBox { checked: modelData.on; enabled: !root.busy; onToggled: root.state.setExportSwitch(modelData.key, checked) }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    PosText { text: modelData.title }
                                    PosText { text: modelData.line; color: Theme.inkMuted; font.pixelSize: 12 }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The review's action bar, fixed at the bottom.
    Rectangle {
        id: actionBar
        objectName: "menuImportActionBar"
        visible: root.state !== null && root.state.reviewing
        anchors.bottom: parent.bottom
        width: Math.min(1000, parent.width)
        x: (parent.width - width) / 2
        height: visible ? barFlow.implicitHeight + 24 : 0
        color: Theme.surface
        border.color: Theme.border
        Flow {
            id: barFlow
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            PosText {
                width: actionBar.width >= 720 ? barFlow.width - buttons.width - 8 : barFlow.width
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: (root.state ? root.state.activeRowCount : 0) + " items ready"
                font.bold: true
            }
            Flow {
                id: buttons
                width: Math.min(implicitButtons.width, barFlow.width)
                spacing: 8
                // The buttons' natural width, for the one-line layout.
                Item { id: implicitButtons; visible: false; width: 430; height: 0 }
                Button { objectName: "reviewDiscard"; text: "Discard draft"; flat: true; enabled: !root.busy; onClicked: root.state.cancelImport() }
                Button { objectName: "reviewSave"; text: "Save edits"; enabled: !root.busy; onClicked: root.state.saveDraft() }
                Button { objectName: "reviewConfirm"; text: "Confirm and go live"; highlighted: true
                         enabled: !root.busy && root.state !== null && root.state.activeRowCount > 0; onClicked: root.state.confirm() }
            }
        }
    }
}
