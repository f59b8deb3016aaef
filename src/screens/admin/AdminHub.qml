import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The hub of the back office: one tile per area the staff member may reach.
Item {
    id: root
    objectName: "adminHub"
    property QtObject state: null
    readonly property var tiles: state ? state.tiles : []
    readonly property int columns: AdminKit.hubColumns(width)

    AdminEmptyPane {
        objectName: "hubLockPane"
        visible: root.tiles.length === 0
        anchors.fill: parent
        icon: "lock"
        title: L10n.text("adminNoSections", L10n.revision)
        message: L10n.text("adminNoSectionsHint", L10n.revision)
    }

    Flickable {
        id: list
        visible: root.tiles.length > 0
        anchors.fill: parent
        contentHeight: Math.max(height + 1, column.height + 32)
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        Column {
            id: column
            x: 16
            y: 16
            width: list.width - 32
            spacing: 6
            PosText {
                text: L10n.text("adminManage", L10n.revision)
                font.pixelSize: 24
                font.weight: Font.Black
            }
            PosText {
                width: parent.width
                text: L10n.text("adminHubHint", L10n.revision)
                color: Theme.inkMuted
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 10 }
            // Placed by hand: tiles 108 px high, 12 px apart, in one or two columns.
            Item {
                id: grid
                objectName: "hubGrid"
                readonly property int columns: root.columns
                readonly property real tileWidth: (width - (columns - 1) * 12) / columns
                width: parent.width
                height: Math.ceil(root.tiles.length / columns) * 120 - 12
                Repeater {
                    model: root.tiles.length
                    delegate: AdminEntityCard {
                        required property int index
                        readonly property var tile: root.tiles[index] || ({})
                        objectName: "hubTile_" + tile.key
                        x: (index % grid.columns) * (grid.tileWidth + 12)
                        y: Math.floor(index / grid.columns) * 120
                        width: grid.tileWidth
                        height: 108
                        icon: tile.icon || "info_outline"
                        title: tile.title || ""
                        subtitle: tile.subtitle || ""
                        tapAction: function() { root.state.openTile(tile.key) }
                    }
                }
            }
        }
    }
}
