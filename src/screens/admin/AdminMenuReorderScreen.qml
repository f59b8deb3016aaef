import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The order guests see: categories and one category's items, each list saved whole.
Rectangle {
    id: root
    objectName: "adminMenuReorderScreen"
    property QtObject state: null
    readonly property bool wide: width >= 900
    color: Theme.canvas

    AdminPageBar {
        id: bar
        width: parent.width
        title: L10n.posText("adminMenuReorderTitle", "Reorder menu", L10n.revision)
        onClose: Overlays.dismissFrom(root)
    }
    PosText {
        objectName: "reorderEmpty"
        visible: root.state !== null && !root.state.hasCategories
        anchors.centerIn: parent
        text: L10n.posText("adminMenuReorderEmpty", "Add categories first, then set their order.", L10n.revision)
        color: Theme.inkMuted
    }
    Column {
        id: body
        visible: root.state !== null && root.state.hasCategories
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        PosText {
            x: 16
            width: parent.width - 32
            height: implicitHeight + 16
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: L10n.posText("adminMenuReorderHint", "Drag to change the order guests see on the menu. Save each list when you are done.", L10n.revision)
            color: Theme.inkMuted
        }
        PosText {
            id: errorLine
            visible: root.state !== null && root.state.error.length > 0
            x: 16
            width: parent.width - 32
            height: visible ? implicitHeight + 8 : 0
            text: root.state ? root.state.error : ""
            color: "#DC2626"
            wrapMode: Text.Wrap
        }
        TabBar {
            id: tabs
            visible: !root.wide
            height: visible ? implicitHeight : 0
            width: parent.width
            // The tab names as written: Material would set them in capitals.
            TabButton { text: L10n.posText("adminMenuReorderCategories", "Categories", L10n.revision); font.capitalization: Font.MixedCase }
            TabButton { text: L10n.posText("adminMenuReorderItems", "Items", L10n.revision); font.capitalization: Font.MixedCase }
        }
        Item {
            id: panels
            width: parent.width
            height: body.height - y
            Item {
                id: catPanel
                visible: root.wide || tabs.currentIndex === 0
                width: root.wide ? parent.width * 0.4 : parent.width
                height: parent.height
                AdminReorderPanelHeader {
                    id: catHeader
                    width: parent.width
                    title: L10n.posText("adminMenuReorderCategories", "Categories", L10n.revision)
                    hint: L10n.posText("adminMenuReorderCategoriesHint", "Numbers show guest-facing order.", L10n.revision)
                    unsaved: root.state ? root.state.categoriesChanged : false
                    canSave: root.state ? root.state.canSaveCategories : false
                    saving: root.state ? root.state.saving : false
                    onSave: root.state.saveCategories()
                }
                AdminMenuReorderList {
                    objectName: "categoryOrder"
                    anchors.top: catHeader.bottom
                    anchors.bottom: parent.bottom
                    x: 12
                    width: parent.width - 24
                    model: root.state ? root.state.categoryTiles : []
                    draggable: root.state !== null && root.state.canReorderCategories
                    tappable: true
                    onMoved: function(from, to) { root.state.moveCategory(from, to) }
                    onTapped: function(id) { root.state.selectCategory(id) }
                }
            }
            Rectangle { visible: root.wide; x: catPanel.width; width: 1; height: parent.height; color: Theme.border }
            Item {
                visible: root.wide || tabs.currentIndex === 1
                x: root.wide ? catPanel.width + 1 : 0
                width: root.wide ? parent.width - catPanel.width - 1 : parent.width
                height: parent.height
                AdminReorderPanelHeader {
                    id: itemHeader
                    width: parent.width
                    title: root.state ? root.state.itemsTitle : ""
                    hint: root.state ? root.state.itemsHint : ""
                    unsaved: root.state ? root.state.itemsChanged : false
                    canSave: root.state ? root.state.canSaveItems : false
                    saving: root.state ? root.state.saving : false
                    onSave: root.state.saveItems()
                }
                PosText {
                    visible: root.state !== null && root.state.itemsBody.length > 0
                    anchors.centerIn: parent
                    text: root.state ? root.state.itemsBody : ""
                    color: Theme.inkMuted
                }
                AdminMenuReorderList {
                    objectName: "itemOrder"
                    anchors.top: itemHeader.bottom
                    anchors.bottom: parent.bottom
                    x: 12
                    width: parent.width - 24
                    model: root.state ? root.state.itemTiles : []
                    draggable: root.state !== null && root.state.canReorderItems
                    onMoved: function(from, to) { root.state.moveItem(from, to) }
                }
            }
        }
    }
}
