import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import Kovra.Catalog
import "qrc:/widgets"
import "qrc:/screens/register/catalog"

// Categories on the left, the selected category's items as a table on the right.
Item {
    id: root
    objectName: "adminDesktopMenuBrowser"
    property QtObject state: null
    readonly property var pane: state ? state.desktopPane : ({})
    readonly property bool hasPane: pane.id !== undefined
    readonly property bool searching: state !== null && state.itemSearch.length > 0
    // Green on a light green ground when active, grey otherwise.
    function statusLook(active) {
        return Object.assign({}, AdminKit.statusChip(active ? "ready" : "inactive"),
                             { label: active ? L10n.text("adminActive", L10n.revision) : L10n.text("adminInactive", L10n.revision) })
    }

    Rectangle {
        id: catPane
        width: 268
        height: parent.height
        color: Theme.surfaceMuted
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.border }

        Column {
            id: catTop
            x: 10; y: 10
            width: parent.width - 20
            spacing: 8
            AdminMenuSearchField {
                objectName: "categorySearch"
                width: parent.width
                hint: L10n.text("adminSearchCategory", L10n.revision)
                clearable: true
                text: root.state ? root.state.categorySearch : ""
                onEdited: function(text) { root.state.categorySearch = text }
            }
            Row {
                width: parent.width
                spacing: 6
                layoutDirection: Qt.RightToLeft
                PosIconButton {
                    objectName: "refreshButton"
                    width: 44; height: 44
                    icon: "refresh"
                    background: Theme.surface
                    tooltip: L10n.text("commonRefresh", L10n.revision)
                    busy: root.state !== null && root.state.loading
                    enabled: root.state !== null && !root.state.loading
                    onClicked: root.state.refresh()
                }
                PosDialogButton {
                    id: newCat
                    objectName: "newCategoryButton"
                    visible: root.state !== null && root.state.canEditCategories
                    height: 44
                    icon: "add"
                    text: L10n.text("adminNewCategory", L10n.revision)
                    enabled: root.state !== null && !root.state.mutating
                    onClicked: root.state.newCategory()
                }
            }
        }
        ListView {
            id: catList
            objectName: "categoryList"
            anchors.top: catTop.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            x: 10
            width: parent.width - 20
            spacing: 8
            clip: true
            // Pull down past the top to reload the menu, as the item rows do.
            onDragEnded: if (verticalOvershoot < -60) root.state.refresh()
            model: root.state ? root.state.desktopCategories : []
            delegate: Item {
                id: tile
                required property var modelData
                required property int index
                width: catList.width
                height: 60
                property real dragY: 0
                z: handleArea.pressed ? 2 : 1
                transform: Translate { y: tile.dragY }
                PosBox {
                    anchors.fill: parent
                    radius: 14
                    color: modelData.selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surface
                    borderWidth: 1
                    borderColor: modelData.selected ? Theme.primary : Theme.border
                }
                MouseArea { anchors.fill: parent; onClicked: root.state.selectCategory(modelData.id) }
                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Item {
                        visible: root.state !== null && root.state.dragEnabled
                        width: 20; height: 36
                        PosIcon { anchors.centerIn: parent; width: 18; height: 18; name: "drag_indicator"; color: Theme.inkMuted }
                        AdminDragHandle {
                            id: handleArea
                            objectName: "dragHandle"
                            anchors.fill: parent
                            tileItem: tile
                            listView: catList
                            at: tile.index
                            onMoved: function(from, to) { root.state.moveCategory(from, to) }
                        }
                    }
                    AdminMenuThumb { edge: 36; source: modelData.imageUrl; fallbackIcon: "category"; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: tile.width - 150
                        PosText { width: parent.width; text: modelData.name; elide: Text.ElideRight; font.weight: Font.Bold; color: modelData.active ? Theme.ink : Theme.inkMuted }
                        PosText { text: (L10n.revision, AdminKit.itemCount(modelData.itemCount)); font.pixelSize: 12; color: Theme.inkMuted }
                    }
                }
                AdminChip {
                    anchors.right: parent.right; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    objectName: "statusPill"
                    look: root.statusLook(modelData.active)
                }
            }
        }
    }

    Item {
        id: itemSide
        anchors.left: catPane.right
        anchors.right: parent.right
        height: parent.height

        PosText {
            objectName: "desktopNoMatch"
            visible: !root.hasPane
            anchors.centerIn: parent
            text: L10n.text("adminMenuNoMatch", L10n.revision)
            color: Theme.inkMuted
        }
        // An item search that matches nothing keeps the header with its field
        // where it was, so typing goes on and the search can be cleared there.
        Flickable {
            visible: root.hasPane || root.searching
            anchors.fill: parent
            contentWidth: Math.max(width, 640)
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            ScrollBar.horizontal: ScrollBar {}

            Column {
                id: table
                width: Math.max(itemSide.width, 640)
                height: itemSide.height

                Item {
                    id: header
                    width: parent.width
                    height: 84
                    AdminMenuThumb { visible: root.hasPane; x: 14; anchors.verticalCenter: parent.verticalCenter; edge: 42; source: root.pane.imageUrl || ""; fallbackIcon: "category" }
                    Column {
                        visible: root.hasPane
                        x: 66
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 66 - headerActions.width - 20
                        spacing: 4
                        PosText { width: parent.width; text: root.pane.name || ""; font.pixelSize: 20; font.weight: Font.ExtraBold; elide: Text.ElideRight }
                        Flow {
                            width: parent.width
                            spacing: 8
                            AdminChip { objectName: "paneStatusPill"; look: root.statusLook(root.pane.active === true) }
                            PosText { text: (L10n.revision, AdminKit.itemCount(root.pane.itemCount || 0)); color: Theme.inkMuted; font.pixelSize: 12 }
                            PosText { text: L10n.text("adminCategoryId", L10n.revision, { id: root.pane.id || 0 }); color: Theme.inkMuted; font.pixelSize: 12 }
                        }
                    }
                    Row {
                        id: headerActions
                        anchors.right: parent.right; anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        AdminMenuSearchField {
                            objectName: "itemSearch"
                            width: 280
                            clearable: true
                            hint: L10n.text("adminSearchItems", L10n.revision)
                            text: root.state ? root.state.itemSearch : ""
                            onEdited: function(text) { root.state.itemSearch = text }
                        }
                        PosDialogButton {
                            objectName: "addItemButton"
                            // Kept in place without a category, so the search field does not move.
                            opacity: root.hasPane ? 1 : 0
                            visible: root.state !== null && root.state.canManageItems
                            height: 44
                            icon: "add"
                            text: L10n.posText("adminNewItem", "Add item", L10n.revision)
                            enabled: root.hasPane && !root.pane.busy
                            onClicked: root.state.newItem(root.pane.id)
                        }
                        Switch {
                            objectName: "categorySwitch"
                            opacity: root.hasPane ? 1 : 0
                            visible: root.state !== null && root.state.canToggle
                            anchors.verticalCenter: parent.verticalCenter
                            checked: root.pane.active === true
                            enabled: root.hasPane && !root.pane.busy
                            onToggled: root.state.toggleCategory(root.pane.id)
                        }
                        PosIconButton {
                            objectName: "categoryActions"
                            opacity: root.hasPane ? 1 : 0
                            visible: root.state !== null && root.state.canEditCategories
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40; height: 40
                            icon: "more_vert"
                            tooltip: L10n.text("adminActions", L10n.revision)
                            enabled: root.hasPane && !root.pane.busy
                            onClicked: actionsMenu.open()
                            AdminActionMenu {
                                id: actionsMenu
                                AdminActionMenuItem { text: L10n.text("adminEdit", L10n.revision); onTriggered: root.state.editCategory(root.pane.id) }
                                AdminActionMenuItem { text: L10n.text("adminDelete", L10n.revision); onTriggered: root.state.deleteCategory(root.pane.id) }
                            }
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.border }
                Row {
                    id: columns
                    visible: root.hasPane
                    x: 14
                    height: 36
                    readonly property real typeWidth: 96
                    readonly property real nameWidth: table.width - 28 - 52 - typeWidth - 104 - 96 - 120 - 72
                    Repeater {
                        model: [["adminColImage", 52], ["adminColItem", columns.nameWidth], ["adminColType", columns.typeWidth], ["adminColPrice", 104],
                                ["adminColAvailable", 96], ["adminColSchedule", 120], ["adminColActions", 72]]
                        delegate: PosText {
                            required property var modelData
                            width: modelData[1]
                            height: 36
                            verticalAlignment: Text.AlignVCenter
                            text: L10n.text(modelData[0], L10n.revision)
                            color: Theme.inkMuted
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                }
                Rectangle { visible: root.hasPane; width: parent.width; height: 1; color: Theme.border }
                Item {
                    visible: root.hasPane
                    width: parent.width
                    height: table.height - header.height - columns.height - 2
                    PosText {
                        visible: rows.count === 0
                        anchors.centerIn: parent
                        text: L10n.text("adminNoItemsInCategory", L10n.revision)
                        color: Theme.inkMuted
                    }
                    ListView {
                        id: rows
                        objectName: "itemRows"
                        anchors.fill: parent
                        clip: true
                        // Pull down past the top to reload the menu.
                        onDragEnded: if (verticalOvershoot < -60) root.state.refresh()
                        model: root.state ? root.state.desktopItems : []
                        delegate: Item {
                            required property var modelData
                            width: rows.width
                            height: 60
                            MouseArea {
                                anchors.fill: parent
                                enabled: root.state.canEditItems && !modelData.busy
                                onClicked: root.state.editItem(modelData.id, root.pane.id)
                            }
                            Row {
                                x: 14
                                anchors.verticalCenter: parent.verticalCenter
                                Item { width: 52; height: 40; AdminMenuThumb { edge: 40; source: modelData.imageUrl; fallbackIcon: "restaurant" } }
                                PosText { width: columns.nameWidth; anchors.verticalCenter: parent.verticalCenter; text: modelData.name; elide: Text.ElideRight; font.weight: Font.Bold; color: modelData.available ? Theme.ink : Theme.inkMuted }
                                Item {
                                    width: columns.typeWidth; height: 40
                                    // The full label: the register's badge is cut for its small cards.
                                    Row {
                                        visible: modelData.itemType.length > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 6
                                        PosItemTypeMark { anchors.verticalCenter: parent.verticalCenter; itemType: modelData.itemType; size: 12 }
                                        PosText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: Math.min(implicitWidth, columns.typeWidth - 26)
                                            text: modelData.itemType.length > 0 ? ItemTypes.badge(modelData.itemType, Theme.dark).label : ""
                                            elide: Text.ElideRight
                                            font.pixelSize: 12
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                    PosText { visible: modelData.itemType.length === 0; anchors.verticalCenter: parent.verticalCenter; text: "—"; color: Theme.inkMuted }
                                }
                                PosText { width: 104; anchors.verticalCenter: parent.verticalCenter; text: modelData.price; font.weight: Font.Bold }
                                Item {
                                    width: 96; height: 40
                                    Switch {
                                        visible: root.state.canToggle
                                        anchors.verticalCenter: parent.verticalCenter
                                        checked: modelData.available
                                        enabled: !modelData.busy
                                        onToggled: root.state.toggleItem(modelData.id)
                                    }
                                    PosIcon {
                                        visible: !root.state.canToggle
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 20; height: 20
                                        name: modelData.available ? "check_circle" : "remove_circle"
                                        color: modelData.available ? "#16A34A" : Theme.inkMuted
                                    }
                                }
                                Item {
                                    width: 120; height: 40
                                    PosBox { anchors.verticalCenter: parent.verticalCenter; width: Math.min(100, sched.implicitWidth + 16); height: 26; radius: 13; color: Theme.surfaceMuted }
                                    PosText { id: sched; x: 8; width: 84; anchors.verticalCenter: parent.verticalCenter; text: modelData.schedule; elide: Text.ElideRight; font.pixelSize: 12 }
                                }
                                Row {
                                    width: 72
                                    anchors.verticalCenter: parent.verticalCenter
                                    PosIconButton { visible: root.state.canEditItems; width: 34; height: 34; icon: "edit"; tooltip: L10n.text("adminEdit", L10n.revision); enabled: !modelData.busy; onClicked: root.state.editItem(modelData.id, root.pane.id) }
                                    PosIconButton { objectName: "deleteItem"; visible: root.state.canManageItems; width: 34; height: 34; icon: "delete"; color: "#DC2626"; tooltip: L10n.text("adminDelete", L10n.revision); enabled: !modelData.busy; onClicked: root.state.deleteItem(modelData.id) }
                                }
                            }
                            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
                        }
                    }
                }
            }
        }
    }
}
