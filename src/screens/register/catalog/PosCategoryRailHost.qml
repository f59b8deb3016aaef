import QtQuick
import QtQuick.Shapes
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// The menu's categories, "All items" first: a vertical column at the left
// edge or a horizontal strip of chips. Choosing an entry ends a search and
// selects that category (PosCatalogState.selectCategory).
Item {
    id: root

    property bool vertical: true
    property color accentColor: Theme.primary
    property QtObject controller: typeof PosController !== "undefined" ? PosController : null
    property QtObject catalogLayout: typeof PosCatalogLayoutSettings !== "undefined" ? PosCatalogLayoutSettings : null
    property real windowWidth: Window.width
    property real windowHeight: Window.height
    readonly property bool handheld: Theme.handheld(windowWidth, windowHeight)

    implicitWidth: vertical ? rail.railColumnWidth(handheld, windowWidth) : 400
    implicitHeight: vertical ? 400 : (handheld ? 60 : 132)

    PosCatalogState {
        id: rail
        controller: root.controller
        catalogLayout: root.catalogLayout
        listsEnabled: false
    }

    // --- vertical column ---------------------------------------------------
    Item {
        anchors.fill: parent
        visible: root.vertical
        PosShadow {
            anchors.fill: parent
            anchors.margins: -spread
            shadows: [{ "dx": 2, "dy": 0, "blur": 8, "color": Qt.rgba(0, 0, 0, Theme.dark ? 0.24 : 0.05) }]
        }
        Rectangle { anchors.fill: parent; color: Theme.surface }
        Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.border }
        Row {
            id: header
            x: 12
            y: 14
            spacing: 6
            Rectangle { width: 3; height: 12; radius: 1.5; color: root.accentColor; anchors.verticalCenter: parent.verticalCenter }
            PosText {
                text: L10n.text("menuNavLabel", L10n.revision).toUpperCase()
                font.pixelSize: 10
                font.weight: 900
                font.letterSpacing: 1.1
                color: Theme.inkMuted
            }
        }
        ListView {
            objectName: "categoryColumn"
            anchors.top: header.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width - 1
            clip: true
            model: root.vertical ? rail.categoryRows : []
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: ListView.view.width
                Item {
                    width: parent.width
                    // "All items" is followed by the divider alone.
                    height: tile.height + (entry.index === 0 ? 0 : 8)
                    Rectangle {
                        id: tile
                        objectName: "categoryTile"
                        x: 6
                        width: parent.width - 12
                        height: tileColumn.implicitHeight + 16
                        radius: 14
                        color: entry.modelData.selected ? Theme.fillFor(root.accentColor)
                               : tileMouse.pressed ? Theme.alpha(root.accentColor, 0.12)
                               : tileMouse.containsMouse ? Theme.alpha(root.accentColor, 0.06) : "transparent"
                        border.width: entry.modelData.selected ? 1 : 0
                        border.color: Theme.alpha(root.accentColor, 0.2)
                        Column {
                            id: tileColumn
                            y: 8
                            width: parent.width
                            spacing: 8
                            PosCategoryRailAvatar {
                                accentColor: root.accentColor
                                anchors.horizontalCenter: parent.horizontalCenter
                                edge: root.handheld ? 32 : 52
                                imageUrl: entry.modelData.imageUrl
                                icon: entry.modelData.icon
                                selected: entry.modelData.selected
                            }
                            PosCategoryRailLabel {
                                x: 4
                                width: parent.width - 8
                                size: root.handheld ? 12 : 13
                                maximumLineCount: root.handheld ? 3 : 2
                                text: entry.modelData.label
                                selected: entry.modelData.selected
                            }
                        }
                        MouseArea {
                            id: tileMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: rail.selectCategory(entry.modelData.id)
                        }
                    }
                }
                Rectangle {
                    visible: entry.index === 0
                    x: 12
                    width: parent.width - 24
                    height: visible ? 21 : 0
                    color: "transparent"
                    Rectangle { anchors.centerIn: parent; width: parent.width; height: 1; color: Theme.border }
                }
            }
        }
    }

    // --- horizontal chips --------------------------------------------------
    Item {
        anchors.fill: parent
        visible: !root.vertical
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
        ListView {
            objectName: "categoryChips"
            anchors.fill: parent
            anchors.topMargin: root.handheld ? 6 : 10
            anchors.bottomMargin: root.handheld ? 6 : 10
            leftMargin: 10
            rightMargin: 10
            orientation: ListView.Horizontal
            spacing: 10
            clip: true
            model: root.vertical ? [] : rail.categoryRows
            delegate: Rectangle {
                id: chip
                objectName: "categoryChip"
                required property var modelData
                width: 112
                height: root.handheld ? 48 : 112
                radius: root.handheld ? 12 : 18
                color: root.handheld ? (modelData.selected ? Theme.softBackground(root.accentColor, Theme.dark) : Theme.surfaceMuted)
                                     : (modelData.selected ? Theme.fillFor(root.accentColor) : Theme.alpha(Theme.ink, 0.04))
                border.width: root.handheld ? 1 : 0
                border.color: modelData.selected ? Theme.alpha(root.accentColor, 0.4) : Theme.border
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                Row {
                    visible: root.handheld
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    PosCategoryRailAvatar {
                        accentColor: root.accentColor
                        anchors.verticalCenter: parent.verticalCenter
                        edge: 24
                        imageUrl: chip.modelData.imageUrl
                        icon: chip.modelData.icon
                        selected: chip.modelData.selected
                    }
                    PosCategoryRailLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        width: chip.width - 50
                        size: 12
                        maximumLineCount: 2
                        horizontalAlignment: Text.AlignLeft
                        text: chip.modelData.label
                        color: Theme.ink
                    }
                }
                Column {
                    visible: !root.handheld
                    anchors.centerIn: parent
                    width: parent.width - 12
                    spacing: 8
                    PosCategoryRailAvatar {
                        accentColor: root.accentColor
                        anchors.horizontalCenter: parent.horizontalCenter
                        edge: 52
                        imageUrl: chip.modelData.imageUrl
                        icon: chip.modelData.icon
                        selected: chip.modelData.selected
                    }
                    PosCategoryRailLabel {
                        width: parent.width
                        maximumLineCount: 3
                        text: chip.modelData.label
                        selected: chip.modelData.selected
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: rail.selectCategory(chip.modelData.id)
                }
            }
        }
    }
}
