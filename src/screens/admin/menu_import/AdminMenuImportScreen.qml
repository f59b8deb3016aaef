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
    onControllerChanged: if (!state && controller) { state = MenuImportOpeners.embeddedState(controller); ownsState = true }
    // A state made here stops its status checks when the page goes, whenever the collector frees it.
    property bool ownsState: false
    Component.onDestruction: if (ownsState && state) state.dispose()
    // The handheld tab embeds the page without its bar.
    property bool showAppBar: true
    readonly property bool handheld: width < 600 || (width <= 800 && height > width)
    readonly property string phase: state ? state.phase : "loading"
    readonly property bool busy: state ? state.busy : false
    readonly property bool idle: state ? (!state.hasRecord || state.terminal) : true
    readonly property bool showUpload: idle && !(state && state.published)
    readonly property color accent: "#009C73"
    readonly property color accentFill: Theme.fillFor(accent)
    readonly property color accentInk: Theme.inkFor(accent, Theme.dark)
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
        // A pushed page: back goes back; wide pages also carry Close, which does the same.
        showBack: true
        showClose: !root.handheld
        onBack: Overlays.dismissFrom(root)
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
                         && root.state.sourcePanel === "file" && root.idle
                width: parent.width
                height: visible ? introColumn.implicitHeight + 28 : 0
                radius: 16
                color: Theme.dark ? Theme.surface : "transparent"
                AdminMenuImportScreenTintWash {}
                Column {
                    id: introColumn
                    x: 16; y: 14
                    width: parent.width - 32
                    spacing: 8
                    Row {
                        spacing: 10
                        AdminMenuImportScreenHeadingIcon { objectName: "introIcon"; name: "menu_book"; accent: root.accent; accentInk: root.accentInk }
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: "Add items to your menu"; font.pixelSize: 17; font.bold: true }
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

            // Step rail: a halo pulses behind the current step and a glow sweeps the trace,
            // both still when the desktop asks for less motion.
            Item {
                id: rail
                objectName: "menuImportSteps"
                visible: root.state !== null && root.state.showSteps
                width: parent.width
                height: visible ? 48 : 0
                readonly property int current: root.state ? root.state.currentStep : 0
                readonly property bool reduced: typeof Motion !== "undefined" && Motion ? Motion.reduced : false
                property real t: 0
                NumberAnimation on t {
                    objectName: "railMotion"
                    from: 0; to: 1; duration: 2200
                    loops: Animation.Infinite
                    running: rail.visible && !rail.reduced
                }
                readonly property real pulse: 0.5 + 0.5 * Math.sin(2 * Math.PI * t)
                readonly property real glow: Math.max(0, Math.min(1, 1.35 * t - 0.15))
                Rectangle {
                    objectName: "railTrace"
                    x: 36; y: 10
                    width: parent.width - 72; height: 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#E0E8F1" }
                        GradientStop { position: Math.max(0, rail.glow - 0.16); color: "#B7E6D6" }
                        GradientStop { position: rail.glow; color: rail.reduced ? "#E0E8F1" : "#009C73" }
                        GradientStop { position: Math.min(1, rail.glow + 0.1); color: "#B7E6D6" }
                        GradientStop { position: 1; color: "#E0E8F1" }
                    }
                }
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: root.state ? root.state.stepLabels : []
                        delegate: Item {
                            required property string modelData
                            required property int index
                            readonly property bool current: index === rail.current
                            readonly property bool reached: index <= rail.current
                            width: rail.width / 4
                            height: 48
                            Rectangle {
                                visible: parent.current
                                anchors.horizontalCenter: dot.horizontalCenter
                                anchors.verticalCenter: dot.verticalCenter
                                width: 22 + 6 * (rail.reduced ? 0 : rail.pulse); height: width; radius: width / 2
                                color: root.accent
                                opacity: (1 - 0.35 * (rail.reduced ? 0 : rail.pulse)) * 0.16
                            }
                            Rectangle {
                                id: dot
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 0
                                width: 22; height: 22; radius: 11
                                color: parent.reached ? root.accentFill : "#E0E8F1"
                                PosIcon { visible: index < rail.current; anchors.centerIn: parent; width: 14; height: 14; name: "check"; color: "#FFFFFF" }
                                PosText { visible: index >= rail.current; anchors.centerIn: parent; text: index + 1; font.bold: true; font.pixelSize: 12
                                          color: parent.parent.current ? "#FFFFFF" : Theme.readableOn("#71839A", "#E0E8F1") }
                            }
                            PosText {
                                anchors.top: dot.bottom; anchors.topMargin: 4
                                width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideRight
                                text: modelData; font.pixelSize: 12
                                font.weight: parent.current ? Font.DemiBold : Font.Normal
                                color: parent.current ? Theme.ink : Theme.inkMuted
                            }
                        }
                    }
                }
            }

            // Handheld: the source or upload panel comes right under the rail.
            Item {
                id: handheldSlot
                objectName: "menuImportHandheldSlot"
                width: parent.width
                // Shown whenever a panel of the block is: a hidden slot would hide the block
                // itself, and the block would never grow to show it again.
                visible: uploadBlock.parent === handheldSlot && root.showUpload && root.state !== null
                height: visible ? uploadBlock.height : 0
            }

            ProgressBar {
                objectName: "menuImportBusyBar"
                Material.accent: root.accent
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
                PosIcon { id: errorIcon; x: 12; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "error_outline"; color: Theme.inkFor("#B42318", Theme.dark) }
                PosText {
                    id: errorText
                    anchors.left: errorIcon.right; anchors.leftMargin: 10
                    anchors.right: retry.visible ? retry.left : parent.right; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    color: Theme.inkFor("#B42318", Theme.dark)
                    text: root.state ? root.state.error : ""
                }
                // Not for rows refused by a save: the marked field needs an edit, and retrying would fail the same way.
                PosTextAction { id: retry; objectName: "menuImportRetry"; anchors.right: parent.right; anchors.rightMargin: 8
                                visible: root.state !== null && root.state.errorRetry
                                anchors.verticalCenter: parent.verticalCenter; text: "Retry"; onClicked: root.state.refresh()
                                enabled: !root.busy; opacity: enabled ? 1 : 0.4 }
            }

            // Review.
            Column {
                id: reviewColumn
                objectName: "menuImportReview"
                visible: root.state !== null && root.state.reviewing
                width: parent.width
                spacing: 12
                Rectangle {
                    width: parent.width
                    height: reviewHead.implicitHeight + 28
                    radius: 16
                    color: Theme.dark ? Theme.surface : "transparent"
                    AdminMenuImportScreenTintWash {}
                    Column {
                        id: reviewHead
                        x: 16; y: 14
                        width: parent.width - 32
                        spacing: 6
                        Rectangle {
                            objectName: "reviewChip"
                            height: 24; width: Math.min(parent.width, reviewChipText.implicitWidth + 18); radius: 12
                            color: Theme.dark ? "#0B2E24" : "#D1FADF"
                            PosText { id: reviewChipText; anchors.centerIn: parent; width: Math.min(implicitWidth, parent.width - 18)
                                      elide: Text.ElideRight; textFormat: Text.PlainText
                                      text: "Ready to review · " + (root.state ? root.state.recordFileName : "")
                                      font.pixelSize: 12; font.bold: true; color: Theme.dark ? "#6CE9A6" : "#05603A" }
                        }
                        Row {
                            width: parent.width
                            spacing: 10
                            AdminMenuImportScreenHeadingIcon { objectName: "reviewHeadingIcon"; name: "checklist"; accent: root.accent; accentInk: root.accentInk }
                            Column {
                                width: parent.width - 44
                                PosText { text: "Edit & confirm your menu"; font.pixelSize: 18; font.bold: true }
                                PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted
                                          text: "Tweak names, prices, and categories — nothing goes live until you confirm." }
                            }
                        }
                        PosText { text: "Save edits to keep your draft on this server for this branch."; color: Theme.inkFor("#027A48", Theme.dark); font.pixelSize: 12 }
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
                                Row {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 6
                                    PosIcon { objectName: "statIcon_" + modelData.label; anchors.verticalCenter: parent.verticalCenter
                                              width: 18; height: 18; color: root.accentInk
                                              name: ({ folder: "folder", dish: "restaurant", layers: "layers", sliders: "tune" })[modelData.icon] }
                                    PosText { anchors.verticalCenter: parent.verticalCenter; text: modelData.value; font.bold: true; font.pixelSize: 18 }
                                }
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
                    id: reviewSearch
                    objectName: "reviewSearch"
                    width: parent.width
                    // Dense and outlined: it filters the cards, it is not one of them.
                    height: 40
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    background: Rectangle { radius: 10; color: "transparent"
                                            border.width: reviewSearch.activeFocus ? 2 : 1
                                            border.color: reviewSearch.activeFocus ? root.accent : Theme.border }
                    placeholderText: "Search items"
                    placeholderTextColor: Theme.inkMuted
                    leftPadding: 36
                    PosIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "search"; color: Theme.inkMuted }
                    text: root.state ? root.state.searchText : ""
                    onTextChanged: if (root.state) root.state.searchText = text
                }
                Rectangle {
                    visible: root.state !== null && root.state.rowModel.count === 0
                    width: parent.width; height: visible ? 56 : 0; radius: 12; color: Theme.surface
                    PosText { anchors.centerIn: parent; text: "No items match this search."; color: Theme.inkMuted }
                }
                Repeater {
                    id: rowRepeater
                    model: root.state ? root.state.rowModel : null
                    delegate: Rectangle {
                        id: card
                        required property int row
                        required property string name
                        required property string price
                        required property string category
                        required property string type
                        required property string available
                        required property string imageUrl
                        required property bool removed
                        required property string detail
                        readonly property bool wide: content.width > 650
                        // The field a refused save stopped at, marked until it is fixed.
                        readonly property string problem: root.state && root.state.refusedRow === card.row ? root.state.refusedField : ""
                        readonly property color problemInk: Theme.inkFor("#B42318", Theme.dark)
                        objectName: "reviewRow_" + card.row
                        // Puts the cursor in the first field that stops saving.
                        function focusFix() {
                            const field = card.problem === "item_name" ? nameField
                                        : card.problem === "category_name" ? categoryField
                                        : card.name.trim().length === 0 ? nameField
                                        : card.category.trim().length === 0 ? categoryField : priceField
                            field.forceActiveFocus()
                            field.selectAll()
                        }
                        width: content.width
                        height: cardColumn.implicitHeight + 24
                        radius: 14
                        color: card.removed ? (Theme.dark ? "#1F2937" : "#F0F2F5") : Theme.surface
                        border.color: card.problem.length > 0 ? card.problemInk : Theme.border
                        border.width: card.problem.length > 0 ? 2 : 1
                        Column {
                            id: cardColumn
                            x: 12; y: 12
                            width: parent.width - 24
                            spacing: 8
                            Row {
                                width: parent.width
                                spacing: 8
                                PosIcon { width: 18; height: 18; name: "folder"; color: root.accentInk; anchors.verticalCenter: parent.verticalCenter }
                                PosText { width: parent.width - 110; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter
                                          text: card.category + (card.removed ? " · Removed" : ""); font.bold: true }
                                PosIconButton { icon: "tune"; tooltip: "More item details"; enabled: !root.busy && !card.removed
                                                onClicked: root.state.editRow(card.row) }
                                PosIconButton { objectName: "reviewRemove_" + card.row
                                                icon: card.removed ? "undo" : "delete"
                                                tooltip: card.removed ? "Restore item" : "Remove item"; enabled: !root.busy
                                                onClicked: root.state.toggleRemoved(card.row) }
                            }
                            Flow {
                                width: parent.width
                                spacing: 8
                                Rectangle {
                                    width: 52; height: 52; radius: 10; color: Theme.surfaceMuted
                                    Image { id: picture; anchors.fill: parent; fillMode: Image.PreserveAspectCrop
                                            source: card.imageUrl; visible: status === Image.Ready }
                                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; visible: picture.status !== Image.Ready
                                              name: picture.status === Image.Error ? "broken_image" : "add_photo"; color: Theme.inkMuted }
                                    MouseArea { anchors.fill: parent; enabled: !root.busy && !card.removed
                                                onClicked: root.state.rowImage(card.row) }
                                }
                                TextField {
                                    id: nameField
                                    objectName: "reviewName_" + card.row
                                    width: card.wide ? cardColumn.width - 52 - 110 - 160 - 24 : cardColumn.width - 60
                                    placeholderText: "Item name"
                                    text: card.name
                                    enabled: !root.busy && !card.removed
                                    onTextEdited: root.state.setRowValue(card.row, "item_name", text)
                                    AdminMenuImportScreenFieldMark { objectName: "reviewMark_item_name_" + card.row; visible: card.problem === "item_name"; color: card.problemInk }
                                }
                                TextField {
                                    id: priceField
                                    objectName: "reviewPrice_" + card.row
                                    width: card.wide ? 110 : (cardColumn.width - 8) / 2
                                    placeholderText: "Price"
                                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                                    text: card.price
                                    enabled: !root.busy && !card.removed
                                    onTextEdited: root.state.setRowValue(card.row, "price", text)
                                    AdminMenuImportScreenFieldMark { objectName: "reviewMark_price_" + card.row; visible: card.problem === "price"; color: card.problemInk }
                                }
                                TextField {
                                    id: categoryField
                                    objectName: "reviewCategory_" + card.row
                                    width: card.wide ? 160 : (cardColumn.width - 8) / 2
                                    placeholderText: "Category"
                                    text: card.category
                                    enabled: !root.busy && !card.removed
                                    onTextEdited: root.state.setRowValue(card.row, "category_name", text)
                                    AdminMenuImportScreenFieldMark { objectName: "reviewMark_category_name_" + card.row; visible: card.problem === "category_name"; color: card.problemInk }
                                }
                            }
                            PosText {
                                objectName: "reviewDetail_" + card.row
                                visible: card.detail.length > 0
                                width: parent.width; elide: Text.ElideRight
                                text: card.detail; color: Theme.primaryInk; font.pixelSize: 13; font.bold: true
                            }
                            PosText {
                                objectName: "reviewProblem_" + card.row
                                visible: card.problem.length > 0 && root.state.error.length > 0
                                width: parent.width; wrapMode: Text.Wrap
                                color: card.problemInk; font.pixelSize: 13
                                text: visible ? root.state.error : ""
                            }
                            Row {
                                spacing: 14
                                PosText { anchors.verticalCenter: parent.verticalCenter; text: "Type: " + card.type; color: Theme.inkMuted; font.pixelSize: 12 }
                                PosText { anchors.verticalCenter: parent.verticalCenter; text: "Available: " + card.available; color: Theme.inkMuted; font.pixelSize: 12 }
                                PosTextAction { objectName: "reviewEdit_" + card.row; text: "Edit details"; enabled: !root.busy && !card.removed
                                                opacity: enabled ? 1 : 0.4; onClicked: root.state.editRow(card.row) }
                            }
                        }
                    }
                }
            }

            // Published.
            Rectangle {
                objectName: "menuImportPublished"
                visible: root.state !== null && root.state.published
                width: parent.width
                height: visible ? publishedColumn.implicitHeight + 32 : 0
                radius: 16
                color: Theme.dark ? Theme.surface : "transparent"
                border.color: Theme.dark ? Theme.border : "transparent"
                AdminMenuImportScreenTintWash {}
                Column {
                    id: publishedColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    readonly property bool roomy: width >= 450
                    Rectangle {
                        height: 24; width: publishedChip.implicitWidth + 18; radius: 12
                        color: Theme.dark ? "#0B2E24" : "#D1FADF"
                        PosText { id: publishedChip; anchors.centerIn: parent; text: "Published"; font.pixelSize: 12; font.bold: true
                                  color: Theme.dark ? "#6CE9A6" : "#05603A" }
                    }
                    Row {
                        width: parent.width
                        spacing: 10
                        AdminMenuImportScreenHeadingIcon { name: "check_circle"; accent: root.accent; accentInk: root.accentInk }
                        Column {
                            width: parent.width - 44
                            PosText { text: "Menu is live"; font.pixelSize: 20; font.bold: true }
                            PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted
                                      text: "Items are on this branch and ready to sell. You can continue managing your menu or open the POS." }
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: root.state ? root.state.resultTiles : []
                            delegate: Item {
                                required property var modelData
                                width: publishedColumn.roomy ? (publishedColumn.width - 24) / 4 : (publishedColumn.width - 8) / 2
                                height: 70
                                Rectangle { anchors.fill: parent; radius: 14; color: modelData.color; opacity: 0.04 }
                                Rectangle { anchors.fill: parent; radius: 14; color: "transparent"; border.color: modelData.color; opacity: 0.25 }
                                Column {
                                    anchors.centerIn: parent
                                    PosText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.value; color: Theme.inkFor(modelData.color, Theme.dark); font.bold: true; font.pixelSize: 20 }
                                    PosText { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.label; color: Theme.inkFor(modelData.color, Theme.dark); font.pixelSize: 11 }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: root.state ? root.state.resultChanges : []
                        delegate: PosText {
                            required property string modelData
                            objectName: "publishedChange"
                            width: publishedColumn.width; wrapMode: Text.Wrap
                            text: modelData; color: Theme.inkMuted; font.pixelSize: 13
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        readonly property real half: publishedColumn.roomy ? (width - 8) / 2 : width
                        PosDialogButton { objectName: "publishedViewMenu"; width: parent.half; icon: "restaurant_menu"; fill: root.accentFill
                                          text: "View menu items"; onClicked: root.state.openMenu() }
                        PosDialogButton { objectName: "publishedOpenPos"; width: parent.half; kind: "outlined"; icon: "point_of_sale"
                                          text: "Open POS"; onClicked: root.state.openPos() }
                    }
                    Item {
                        width: enhance.implicitWidth; height: enhance.implicitHeight
                        PosDialogButton { id: enhance; objectName: "publishedEnhance"; kind: "outlined"; icon: "auto_awesome"
                                          text: "Enhance with AI"; enabled: false }
                        HoverHandler { id: enhanceHover }
                        PosToolTip { hovered: enhanceHover.hovered; text: "AI enhancement requires an additional backend API." }
                    }
                    Rectangle { width: parent.width; height: 1; color: Theme.border }
                    PosDialogButton { objectName: "publishedAgain"; kind: "outlined"; text: "Upload another menu"; onClicked: root.state.startOver() }
                }
            }

            // Reading or publishing.
            Rectangle {
                id: progressCard
                objectName: "menuImportProgress"
                visible: root.state !== null && root.state.hasRecord && !root.state.reviewing && !root.state.terminal
                width: parent.width
                height: visible ? progressColumn.implicitHeight + 32 : 0
                radius: 16
                color: Theme.surface
                border.color: Theme.border
                MenuImportProgressClock { id: clock; key: progressCard.visible && root.state ? root.state.progressKey : "" }
                Column {
                    id: progressColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 8
                    readonly property bool publishing: root.state ? root.state.publishing : false
                    readonly property int percent: root.state ? root.state.progressPercent : -1
                    // A spreadsheet is read by its columns, without AI.
                    readonly property bool withAi: root.state ? root.state.readsWithAi : true
                    Row {
                        spacing: 10
                        PosIcon { width: 22; height: 22; name: "scanner"; color: Theme.primary }
                        PosText { text: progressColumn.publishing ? "Publishing menu" : "Reading menu"; font.bold: true }
                        PosText { text: (root.state ? root.state.readyCount : 0) + " items"; color: Theme.inkMuted }
                    }
                    PosText { text: progressColumn.publishing ? "Your menu is going live" : progressColumn.withAi ? "AI is scanning your menu" : "Reading your spreadsheet"; font.pixelSize: 18; font.bold: true }
                    PosText { width: parent.width; maximumLineCount: 2; elide: Text.ElideRight; wrapMode: Text.Wrap
                              text: root.state ? root.state.recordFileName : "" }
                    Item {
                        width: parent.width; height: 20
                        PosText { text: progressColumn.publishing ? "Publishing items" : progressColumn.withAi ? "AI is reading your menu" : "Reading rows and prices" }
                        PosText { anchors.right: parent.right; text: progressColumn.percent >= 0 ? progressColumn.percent + "%" : "Waiting for progress"; color: Theme.inkMuted }
                    }
                    ProgressBar { objectName: "progressBar"; width: parent.width; indeterminate: progressColumn.percent < 0
                                  value: root.state ? Math.max(0, root.state.progressFraction) : 0 }
                    PosText { objectName: "progressElapsed"; text: clock.elapsedText; color: Theme.inkMuted; font.pixelSize: 12 }
                    Row {
                        spacing: 8
                        PosSpinner { objectName: "progressSpinner"; anchors.verticalCenter: parent.verticalCenter
                                     width: 16; height: 16; color: root.accentInk }
                        PosText { anchors.verticalCenter: parent.verticalCenter
                                  text: progressColumn.publishing ? "Saving your menu items…" : "Extracting dishes and prices…" }
                    }
                    PosText { width: parent.width; wrapMode: Text.Wrap; text: clock.waitLine; color: Theme.inkMuted; font.pixelSize: 12 }
                    Repeater { model: 3; delegate: Rectangle { width: progressColumn.width; height: 32; radius: 8; color: Theme.surfaceMuted } }
                    Row {
                        spacing: 8
                        PosDialogButton { objectName: "progressCheck"; kind: "outlined"; icon: "refresh"; text: "Check status"; enabled: !root.busy; onClicked: root.state.refresh() }
                        PosDialogButton { objectName: "progressDiscard"; kind: "text"; text: "Discard draft"; enabled: !root.busy; onClicked: root.state.cancelImport() }
                    }
                }
            }

            // Ended without publishing.
            Rectangle {
                objectName: "menuImportEnded"
                visible: root.state !== null && root.state.hasRecord && !root.state.reviewing && !root.state.published && root.state.terminal
                width: parent.width
                height: visible ? endedColumn.implicitHeight + 28 : 0
                radius: 16
                color: Theme.surface
                border.color: Theme.border
                Column {
                    id: endedColumn
                    x: 16; y: 14
                    width: parent.width - 32
                    spacing: 6
                    Row {
                        width: parent.width
                        spacing: 10
                        AdminMenuImportScreenHeadingIcon { objectName: "endedIcon"; name: "check_circle_outline"; accent: root.accent; accentInk: root.accentInk }
                        Column {
                            width: parent.width - 44
                            anchors.verticalCenter: parent.verticalCenter
                            PosText { text: root.state ? root.state.endedTitle : ""; font.bold: true; font.pixelSize: 16 }
                            PosText { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText
                                      text: root.state ? root.state.recordFileName : ""; color: Theme.inkMuted }
                        }
                    }
                }
            }

            PosTextAction {
                objectName: "menuImportViewErrors"
                visible: root.state !== null && root.state.showErrorsButton
                text: "View import errors"
                enabled: !root.busy
                opacity: enabled ? 1 : 0.4
                onClicked: root.state.viewErrors()
            }
            Rectangle {
                visible: root.state !== null && root.state.errorReport.length > 0
                width: parent.width
                height: visible ? report.implicitHeight + 24 : 0
                radius: 16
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

            // Wide: the source or upload panel comes last, above the spreadsheet panel.
            Item {
                id: wideSlot
                objectName: "menuImportWideSlot"
                width: parent.width
                // Shown whenever a panel of the block is: a hidden slot would hide the block
                // itself, and the block would never grow to show it again.
                visible: uploadBlock.parent === wideSlot && root.showUpload && root.state !== null
                height: visible ? uploadBlock.height : 0
            }

            // Spreadsheets (wide only).
            Rectangle {
                objectName: "menuExportSection"
                visible: !root.handheld && root.showUpload
                width: parent.width
                height: visible ? exportColumn.implicitHeight + 28 : 0
                radius: 16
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
                        PosIcon { id: exportIcon; width: 22; height: 22; name: "table_chart"; color: root.accentInk }
                        Column {
                            id: exportHead
                            x: 32
                            width: parent.width - 72
                            PosText { text: "Advanced: spreadsheet import & export"; font.bold: true }
                            PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted; font.pixelSize: 13
                                      text: "Download a template, export your menu, or import CSV / Excel with optional AI column mapping." }
                        }
                        PosIcon { anchors.right: parent.right; width: 20; height: 20; name: root.exportOpen ? "expand_less" : "expand_more"; color: Theme.inkMuted }
                        MouseArea { objectName: "exportToggle"; anchors.fill: parent; onClicked: root.exportOpen = !root.exportOpen }
                    }
                    // In the ink of the export buttons below: an outlined button's muted label reads as disabled in dark.
                    PosDialogButton { objectName: "exportTemplate"; kind: "outlined"; textColor: Theme.ink; icon: "download"; visible: root.exportOpen; text: "Download spreadsheet template"; enabled: !root.busy; onClicked: root.state.downloadTemplate() }
                    Column {
                        visible: root.exportOpen
                        width: parent.width
                        spacing: 8
                        Rectangle {
                            id: exportBox
                            objectName: "exportBox"
                            // The download cards stand side by side from 500 px of box.
                            readonly property bool roomy: width >= 500
                            width: parent.width
                            height: exportBoxColumn.implicitHeight + 24
                            radius: 12
                            color: "transparent"
                            border.color: Theme.border
                            Column {
                                id: exportBoxColumn
                                x: 12; y: 12
                                width: parent.width - 24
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
                                            width: exportBox.roomy ? (exportBoxColumn.width - 8) / 2 : exportBoxColumn.width
                                            height: cardColumn.implicitHeight + 20; radius: 12; color: Theme.surfaceMuted
                                            Column {
                                                id: cardColumn
                                                x: 12; y: 10; width: parent.width - 24; spacing: 4
                                                PosText { text: modelData.title; font.bold: true }
                                                PosText { width: parent.width; wrapMode: Text.Wrap; text: modelData.line; font.pixelSize: 12; color: Theme.inkMuted }
                                                PosDialogButton { objectName: "export_" + modelData.format; kind: "tonal"; fill: Theme.surface; textColor: Theme.ink
                                                                   icon: "download"; text: modelData.title; enabled: !root.busy
                                                         onClicked: root.state.exportMenu(modelData.format) }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Item {
                            width: parent.width
                            height: settingsHead.implicitHeight
                            PosIcon { anchors.right: parent.right; width: 20; height: 20; color: Theme.inkMuted
                                      name: root.exportSettingsOpen ? "expand_less" : "expand_more" }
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

    // The source choice, the outlet-link panel or the upload panel: under the rail on
    // handhelds, last on wide pages.
    Column {
        id: uploadBlock
        objectName: "menuImportUploadBlock"
        parent: root.handheld ? handheldSlot : wideSlot
        width: parent ? parent.width : 0
        spacing: 14

            // Source choice.
            Column {
                objectName: "menuImportSources"
                visible: root.showUpload && root.state !== null && root.state.sourcePanel === "sources"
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
                            width: 48; height: 48; radius: 14
                            color: modelData.key === "zomato" ? "transparent" : modelData.tint
                            PosIcon { visible: modelData.icon.length > 0; anchors.centerIn: parent; width: 24; height: 24
                                      name: modelData.icon.length > 0 ? modelData.icon : "close"; color: modelData.ink }
                            ZomatoMark { visible: modelData.key === "zomato"; size: 48 }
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
                visible: root.showUpload && root.state !== null && root.state.sourcePanel === "outlet"
                width: parent.width
                height: visible ? outletColumn.implicitHeight + 32 : 0
                radius: 18
                color: "#FFFFFF"
                border.color: "#E4E7EC"
                Material.theme: Material.Light
                Material.accent: "#E23744"
                // The panel's own line: what the page's message line does not carry (the store link).
                property string panelError: ""
                // Shown afresh (first time, or after an import ended): an empty field and no message.
                readonly property bool shown: root.showUpload && root.state !== null && root.state.sourcePanel === "outlet"
                onShownChanged: if (shown) { link.text = ""; panelError = "" }
                function fetch() {
                    panelError = ""
                    root.state.fetchZomato(link.text)
                }
                Column {
                    id: outletColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Row {
                        spacing: 10
                        PosIconButton { objectName: "outletBack"; icon: "arrow_back"; tooltip: "Back"; enabled: !root.busy
                                        color: "#344054"; onClicked: root.state.backToSources() }
                        ZomatoMark { size: 46 }
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: "Zomato menu"; font.pixelSize: 16; font.bold: true; color: "#101828" }
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        PosText { text: "Outlet link or restaurant ID"; font.pixelSize: 12; font.bold: true; color: "#344054" }
                        TextField {
                            id: link
                            objectName: "outletLink"
                            width: parent.width
                            enabled: !root.busy
                            color: "#101828"
                            placeholderText: "https://www.zomato.com/…"
                            placeholderTextColor: Theme.readableOn("#9F9F9F", "#FFFFFF")
                            background: Rectangle { radius: 12; color: "#F9FAFB"; border.color: link.activeFocus ? "#E23744" : "#D0D5DD"
                                                    border.width: link.activeFocus ? 2 : 1 }
                            leftPadding: 12; rightPadding: 12
                            onAccepted: outlet.fetch()
                        }
                    }
                    PosDialogButton {
                        objectName: "outletFetch"
                        width: parent.width
                        height: 48
                        enabled: !root.busy
                        text: root.busy ? "" : "Fetch menu"
                        fill: "#E23744"
                        onClicked: outlet.fetch()
                        PosSpinner { objectName: "outletFetchSpinner"; anchors.centerIn: parent; width: 18; height: 18; color: "#FFFFFF"; visible: root.busy }
                    }
                    PosText { objectName: "outletError"; visible: outlet.panelError.length > 0; width: parent.width
                              wrapMode: Text.Wrap; color: "#B42318"; font.pixelSize: 13; text: outlet.panelError }
                    PosText { width: parent.width; wrapMode: Text.Wrap; color: "#475467"; font.pixelSize: 13
                              text: "In the Zomato Partner app, open Manage outlet, tap share, and paste the link. A restaurant ID works too." }
                    PosDialogButton {
                        objectName: "outletPartnerApp"
                        width: parent.width
                        height: 46
                        kind: "outlined"
                        icon: "open_in_new"
                        textColor: Theme.readableOn("#E23744", "#FFFFFF")
                        outline: "#E23744"
                        enabled: !root.busy
                        text: "Open Zomato Partner app"
                        onClicked: outlet.panelError = root.state.openPartnerApp()
                    }
                }
            }

            // Upload panel.
            Rectangle {
                objectName: "menuImportUpload"
                visible: root.showUpload && root.state !== null && root.state.sourcePanel === "file"
                width: parent.width
                height: visible ? uploadColumn.implicitHeight + 32 : 0
                radius: 16
                color: Theme.surface
                border.color: Theme.dark ? Theme.border : "#E0E8F1"
                Column {
                    id: uploadColumn
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 12
                    Row {
                        spacing: 10
                        Rectangle { width: 34; height: 34; radius: 10; color: Theme.dark ? Theme.surfaceMuted : "#E6F6F1"
                                    PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "article"; color: root.accent } }
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: "Photo, PDF, or spreadsheet"; font.pixelSize: 16; font.bold: true }
                    }
                    PosDialogButton { objectName: "uploadTemplate"; kind: "text"; icon: "download"; textColor: root.accentInk
                                      text: "Download demo sample (.xlsx)"; enabled: !root.busy; onClicked: root.state.downloadTemplate() }
                    Rectangle {
                        id: dropArea
                        objectName: "uploadDropArea"
                        readonly property bool chosen: root.state !== null && root.state.hasFile
                        width: parent.width
                        height: root.handheld ? Math.max(92, dropColumn.implicitHeight + 24) : Math.max(168, dropColumn.implicitHeight + 24)
                        radius: 14
                        color: chosen ? (Theme.dark ? "#0B2E24" : "#EFFDF6") : Theme.surfaceMuted
                        border.color: chosen ? root.accent : Theme.border
                        border.width: chosen ? 2 : 1
                        Column {
                            id: dropColumn
                            anchors.centerIn: parent
                            width: parent.width - 32
                            spacing: 6
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 44; height: 44; radius: 12
                                color: dropArea.chosen ? root.accentFill : (Theme.dark ? Theme.surface : "#FFFFFF")
                                PosIcon { anchors.centerIn: parent; width: 24; height: 24
                                          name: dropArea.chosen ? "check" : "cloud_upload"; color: dropArea.chosen ? "#FFFFFF" : root.accent }
                            }
                            PosText { objectName: "uploadDropTitle"; width: parent.width; horizontalAlignment: Text.AlignHCenter
                                      text: dropArea.chosen ? root.state.fileName : "Choose a file"; textFormat: Text.PlainText
                                      font.bold: true; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                            PosText { objectName: "uploadDropLine"; width: parent.width; horizontalAlignment: Text.AlignHCenter
                                      text: dropArea.chosen ? root.state.fileSizeText + " · Tap to replace" : "Photo, PDF, CSV, or Excel"
                                      color: Theme.inkMuted; font.pixelSize: 12 }
                        }
                        MouseArea { anchors.fill: parent; enabled: !root.busy && root.state && root.state.loaded
                                    cursorShape: Qt.PointingHandCursor; onClicked: root.state.pickFile() }
                    }
                    Flow {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: ["Photo", "PDF", "CSV", "Excel"]
                            delegate: Rectangle {
                                required property string modelData
                                height: 26; width: fileChip.implicitWidth + 20; radius: 13
                                color: Theme.surfaceMuted; border.color: Theme.border
                                PosText { id: fileChip; anchors.centerIn: parent; text: modelData; font.pixelSize: 12 }
                            }
                        }
                    }
                    Row {
                        objectName: "uploadGuide"
                        spacing: 8
                        PosIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "info_outline"; color: Theme.inkMuted }
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: "Use a clear photo, PDF, or spreadsheet."; color: Theme.inkMuted; font.pixelSize: 13 }
                    }
                    PosDialogButton {
                        objectName: "uploadTakePhoto"
                        visible: Qt.platform.os === "android" || Qt.platform.os === "ios"
                        kind: "outlined"; icon: "photo_camera"
                        text: "Take photo of menu"
                        enabled: !root.busy && root.state !== null && root.state.imageImportAvailable
                        onClicked: root.state.takePhoto()
                    }
                    Item {
                        objectName: "uploadReading"
                        width: parent.width
                        height: Math.max(readingBox.height, readingLines.implicitHeight)
                        readonly property bool allowed: !root.busy && root.state !== null && root.state.aiAvailable
                        CheckBox {
                            id: readingBox
                            objectName: "uploadAiAssist"
                            x: -6
                            anchors.verticalCenter: parent.verticalCenter
                            checked: root.state ? root.state.aiAssist : false
                            enabled: parent.allowed
                            Material.accent: root.accent
                            onToggled: root.state.setAiAssist(checked)
                        }
                        Column {
                            id: readingLines
                            anchors.left: readingBox.right
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            PosText { objectName: "uploadReadingTitle"; width: parent.width; font.bold: true
                                      text: root.state && root.state.fileIsSpreadsheet ? "Match my column names" : "Read items and prices" }
                            PosText { objectName: "uploadReadingLine"; width: parent.width; wrapMode: Text.Wrap
                                      color: Theme.inkMuted; font.pixelSize: 12; textFormat: Text.PlainText
                                      text: root.state === null ? "" : root.state.aiAvailable ? "You confirm every price before it is saved."
                                            : "Reading is unavailable: " + (root.state.aiUnavailableReason.length > 0
                                                                             ? root.state.aiUnavailableReason : "Checking availability") }
                        }
                        MouseArea { anchors.fill: readingLines; enabled: parent.allowed; onClicked: root.state.setAiAssist(!root.state.aiAssist) }
                    }
                    Row {
                        spacing: 8
                        PosDialogButton {
                            objectName: "uploadRead"
                            icon: "arrow_forward"; fill: root.accentFill
                            enabled: !root.busy && root.state !== null && root.state.hasFile
                            text: root.state && root.state.aiAssist ? "Read this menu" : "Import spreadsheet"
                            onClicked: root.state.upload()
                        }
                        PosDialogButton {
                            objectName: "uploadClear"
                            visible: root.state !== null && root.state.hasFile
                            kind: "outlined"; text: "Clear"; enabled: !root.busy
                            onClicked: root.state.clearFile()
                        }
                    }
                }
            }
    }

    Connections {
        target: root.state
        function onRowToFix(row) {
            Qt.callLater(function() {
                if (!reviewColumn)
                    return
                // The filters have just given way: lay the cards out before measuring.
                reviewColumn.forceLayout()
                content.forceLayout()
                let card = null
                for (let i = 0; i < rowRepeater.count && !card; ++i) {
                    const candidate = rowRepeater.itemAt(i)
                    if (candidate && candidate.row === row)
                        card = candidate
                }
                if (!card)
                    return
                const top = card.mapToItem(content, 0, 0).y + content.y - 16
                scroller.contentY = Math.max(0, Math.min(top, scroller.contentHeight - scroller.height))
                card.focusFix()
            })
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
        // A soft shadow above the bar, over the cards scrolling under it.
        Rectangle {
            anchors.bottom: parent.top
            width: parent.width
            height: 10
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.08) }
            }
        }
        Flow {
            id: barFlow
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            PosText {
                width: actionBar.width >= 720 ? barFlow.width - buttons.width - 8 : barFlow.width
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: (root.state ? root.state.readyCount : 0) + " items ready"
                font.bold: true
            }
            Flow {
                id: buttons
                width: Math.min(discardButton.implicitWidth + saveButton.implicitWidth + confirmButton.implicitWidth + 16, barFlow.width)
                spacing: 8
                PosDialogButton { id: discardButton; objectName: "reviewDiscard"; kind: "text"; text: "Discard draft"; enabled: !root.busy; onClicked: root.state.cancelImport() }
                PosDialogButton { id: saveButton; objectName: "reviewSave"; kind: "outlined"; icon: "save"; text: "Save edits"; enabled: !root.busy; onClicked: root.state.saveDraft() }
                PosDialogButton { id: confirmButton; objectName: "reviewConfirm"; text: "Confirm and go live"; icon: "arrow_forward"; fill: root.accentFill
                         enabled: !root.busy && root.state !== null && root.state.activeRowCount > 0; onClicked: root.state.confirm() }
            }
        }
    }
}
