import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"
import "qrc:/screens/register/input"

// The register's menu column: the search strip, the category chips when they
// sit on top, and the catalog body (popular strip, heading, item grid; the
// setup panel for a menu without items; "No items found"). Every rule is in
// PosCatalogState.
Item {
    id: root

    property bool categoriesOnTop: false
    // The waiter's register workspace (see PosCatalogState.workspaceMode).
    property bool workspaceMode: false
    property color accentColor: Theme.primary
    property QtObject controller: typeof PosController !== "undefined" ? PosController : null
    property QtObject catalogLayout: typeof PosCatalogLayoutSettings !== "undefined" ? PosCatalogLayoutSettings : null
    property real windowWidth: Window.width
    property real windowHeight: Window.height
    readonly property bool handheld: Theme.handheld(windowWidth, windowHeight)
    readonly property bool isShort: Theme.shortWindow(windowHeight)
    readonly property alias catalogState: catalog
    readonly property real popularBoxWidth: isShort ? 120 : 144
    readonly property real popularBoxHeight: isShort ? 148 : (catalog.showImages ? 200 : 168)
    readonly property alias searchField: search

    // For the shell: the Scan chip, Enter in the field (the scan dispatch;
    // call clearSearch() when it handled the text) and the held-QR chip.
    signal scanRequested()
    signal searchSubmitted(string text)
    signal reopenHeldQrRequested()

    function clearSearch() { catalog.clearSearch() }

    PosCatalogState {
        id: catalog
        controller: root.controller
        catalogLayout: root.catalogLayout
        workspaceMode: root.workspaceMode
        onSearchFieldCleared: search.text = ""
        onSearchSubmitted: function(text) { root.searchSubmitted(text) }
    }

    // --- search strip ------------------------------------------------------
    Item {
        id: strip
        width: parent.width
        height: search.implicitHeight + 2 * (root.handheld ? 6 : 10)
        PosSearchField {
            id: search
            objectName: "catalogSearch"
            x: root.handheld ? 10 : 14
            y: root.handheld ? 6 : 10
            width: parent.width - 2 * x
            scanEnabled: !root.workspaceMode
            heldQrEnabled: !root.workspaceMode && catalog.heldQrPending
            voiceEnabled: !root.workspaceMode
            voiceButton: Component { PosVoiceSearchButton { controller: root.controller } }
            listeningStatus: Component { PosListeningStatus { } }
            heldQrLabel: "Pending UPI QR"
            windowWidth: root.windowWidth
            onEdited: function(text) { catalog.queryEdited(text) }
            onCleared: catalog.clearSearch()
            onSubmitted: function(text) { catalog.submitSearch(text) }
            onScanTapped: root.scanRequested()
            onHeldQrTapped: root.reopenHeldQrRequested()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }

    Loader {
        id: topRail
        anchors.top: strip.bottom
        width: parent.width
        active: root.categoriesOnTop
        height: active && item ? item.implicitHeight : 0
        sourceComponent: PosCategoryRailHost {
            vertical: false
            accentColor: root.accentColor
            controller: root.controller
            catalogLayout: root.catalogLayout
            windowWidth: root.windowWidth
            windowHeight: root.windowHeight
        }
    }

    // --- body --------------------------------------------------------------
    Item {
        id: body
        anchors.top: topRail.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true

        Loader {
            anchors.fill: parent
            active: catalog.bodyMode === "setup"
            sourceComponent: PosEmptyMenuSetup {
                actionsEnabled: catalog.canAccessAdmin
                handheldWindow: root.handheld
                onActionTriggered: function(action) { catalog.runSetupAction(action) }
            }
        }

        PosEmptyState {
            objectName: "catalogNoItems"
            visible: catalog.bodyMode === "empty"
            anchors.centerIn: parent
            width: Math.min(parent.width, 360)
            availableHeight: parent.height
            icon: "search_off"
            title: L10n.text("menuNoItemsTitle", L10n.revision)
            message: L10n.text("menuNoItemsSubtitle", L10n.revision)
            accent: root.accentColor
        }

        GridView {
            id: grid
            objectName: "catalogGrid"
            anchors.fill: parent
            visible: catalog.bodyMode === "catalog"
            model: catalog.gridModel
            boundsBehavior: Flickable.DragOverBounds
            flickableDirection: Flickable.VerticalFlick
            cacheBuffer: 200

            readonly property bool single: catalog.singleList(width, root.handheld)
            readonly property int columns: single ? 1 : catalog.gridColumns(width, root.handheld)
            readonly property real side: root.handheld ? 10 : 16
            readonly property real cardWidth: single ? width - 2 * side : catalog.gridCellWidth(width, root.handheld)
            readonly property real cardHeight: single ? 84
                : catalog.gridCellHeight(width, root.windowWidth, root.windowHeight, root.handheld, catalog.showImages,
                                         1.0, root.workspaceMode)
            cellWidth: Math.max(1, width / columns - 0.01)
            cellHeight: cardHeight + (single ? 8 : 14)

            header: Column {
                width: grid.width
                topPadding: 12
                spacing: 0
                // A strip that arrives after the grid was laid out (the menu of a
                // restart comes after the screen) would sit above the view's top.
                id: gridHeader
                function keepInView() {
                    // The screen may be gone by the time this runs.
                    if (!grid || !gridHeader)
                        return
                    if (grid.contentY < grid.originY + gridHeader.height)
                        grid.positionViewAtBeginning()
                }
                onHeightChanged: Qt.callLater(gridHeader.keepInView)
                Loader {
                    width: parent.width
                    active: catalog.showPopularStrip && !root.handheld
                    visible: active
                    sourceComponent: popularStrip
                }
                PosText {
                    objectName: "catalogResultsHeading"
                    visible: catalog.searching
                    x: grid.side
                    width: parent.width - 2 * grid.side
                    topPadding: 4
                    bottomPadding: 8
                    text: catalog.resultsHeading
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: 700
                }
                Row {
                    objectName: "catalogCategoryHeading"
                    visible: !root.handheld && !catalog.searching && grid.count > 0
                    x: grid.side
                    topPadding: 4
                    bottomPadding: 10
                    spacing: 10
                    Rectangle {
                        width: 36
                        height: 36
                        radius: 10
                        color: Theme.softBackground(root.accentColor, Theme.dark)
                        PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "grid_view"; color: root.accentColor }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        PosText { text: catalog.categoryTitle; font.pixelSize: 14; font.weight: 700 }
                        PosText { text: catalog.categorySubtitle; font.pixelSize: 12; color: Theme.inkMuted }
                    }
                }
                Item { width: 1; height: 4 }
            }
            footer: Item { width: grid.width; height: root.handheld ? 88 - 14 : 24 - 14 }

            delegate: Item {
                id: cell
                required property int index
                required property var model
                width: grid.cellWidth
                height: grid.cellHeight
                readonly property int column: index % grid.columns
                PosMenuItemCard {
                    x: grid.side + cell.column * (grid.cardWidth + 14) - cell.column * grid.cellWidth
                    width: grid.cardWidth
                    height: grid.cardHeight
                    itemId: cell.model.itemId
                    name: cell.model.name
                    variantNames: cell.model.variantNames
                    hasVariants: cell.model.hasVariants
                    hasOptions: cell.model.hasOptions
                    pricePrefix: cell.model.pricePrefix
                    priceAmount: cell.model.priceAmount
                    initials: cell.model.initials
                    pastel: cell.model.pastel
                    photoUrl: cell.model.photoUrl
                    itemType: cell.model.itemType
                    unavailable: cell.model.unavailable
                    outsideSchedule: cell.model.outsideSchedule
                    cartQuantity: cell.model.cartQuantity
                    showStepper: cell.model.showStepper
                    accent: root.accentColor
                    showImages: catalog.showImages
                    handheld: root.handheld
                    handheldGrid: root.handheld && !grid.single
                    windowHandheld: root.handheld
                    onTapped: catalog.tapItem(cell.index, false)
                    onIncremented: catalog.incrementItem(cell.index, false)
                    onDecremented: catalog.decrementItem(cell.index, false)
                }
            }
        }
    }

    // --- popular strip -----------------------------------------------------
    Component {
        id: popularStrip
        Item {
            id: popularRoot
            objectName: "catalogPopularStrip"
            implicitHeight: panel.height + 12
            Rectangle {
                id: panel
                x: 16
                width: parent.width - 32
                height: popularColumn.implicitHeight + 24
                radius: 20
                color: Theme.alpha(Theme.softBackground(root.accentColor, Theme.dark), 0.7)
                border.width: 1
                border.color: Theme.alpha(root.accentColor, 0.14)
                Column {
                    id: popularColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    Row {
                        spacing: 10
                        Rectangle {
                            width: root.isShort ? 28 : 36
                            height: width
                            radius: 10
                            color: root.accentColor
                            PosIcon { anchors.centerIn: parent; width: 18; height: 18; name: catalog.popularIcon; color: "white" }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            PosText {
                                text: L10n.text("menuPopularTitle", L10n.revision)
                                font.pixelSize: 14
                                font.weight: 700
                                color: Theme.softForeground(root.accentColor, Theme.dark)
                            }
                            PosText {
                                visible: !root.isShort
                                text: L10n.text("menuPopularSubtitle", L10n.revision)
                                font.pixelSize: 12
                                color: Theme.inkMuted
                            }
                        }
                    }
                    ListView {
                        id: popularList
                        objectName: "catalogPopularList"
                        width: parent.width
                        height: root.popularBoxHeight + 8
                        orientation: ListView.Horizontal
                        spacing: root.isShort ? 12 : 16
                        clip: true
                        model: catalog.popularModel
                        delegate: Item {
                            id: box
                            required property int index
                            required property var model
                            width: root.popularBoxWidth
                            height: root.popularBoxHeight + 8
                            PosMenuItemCard {
                                y: 2
                                width: box.width
                                height: box.height - 8
                                itemId: box.model.itemId
                                name: box.model.name
                                variantNames: box.model.variantNames
                                hasVariants: box.model.hasVariants
                                hasOptions: box.model.hasOptions
                                pricePrefix: box.model.pricePrefix
                                priceAmount: box.model.priceAmount
                                initials: box.model.initials
                                pastel: box.model.pastel
                                photoUrl: box.model.photoUrl
                                itemType: box.model.itemType
                                unavailable: box.model.unavailable
                                outsideSchedule: box.model.outsideSchedule
                                cartQuantity: box.model.cartQuantity
                                showStepper: box.model.showStepper
                                accent: root.accentColor
                                showImages: catalog.showImages
                                windowHandheld: root.handheld
                                onTapped: catalog.tapItem(box.index, true)
                                onIncremented: catalog.incrementItem(box.index, true)
                                onDecremented: catalog.decrementItem(box.index, true)
                            }
                        }
                    }
                }
            }
        }
    }
}
