import QtQuick
import Qt5Compat.GraphicalEffects
import Kovra.Kit
import "qrc:/widgets"

// One column of the order board: its heading, its count and its token tiles.
Rectangle {
    id: column
    property string title
    property string subtitle
    property color accent
    property string icon
    property bool readyColumn
    property string emptyTitle
    property string emptyText
    property var orders: []
    property QtObject board: null
    property bool compact: false
    radius: 18
    color: "#0F0F12"
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.3)

    Row {
        id: columnHeader
        x: 20; y: 16
        width: parent.width - 40
        spacing: 12
        Rectangle {
            width: 44; height: 44; radius: 12
            color: Qt.rgba(column.accent.r, column.accent.g, column.accent.b, 0.16)
            PosIcon { anchors.centerIn: parent; width: 24; height: 24; name: column.icon; color: column.accent }
        }
        Column {
            width: parent.width - 44 - badge.width - 24
            anchors.verticalCenter: parent.verticalCenter
            PosText { width: parent.width; text: column.title; color: "white"; font.pixelSize: 20; font.weight: Font.Black; elide: Text.ElideRight; maximumLineCount: column.compact ? 2 : 1; wrapMode: column.compact ? Text.WordWrap : Text.NoWrap }
            PosText { width: parent.width; text: column.subtitle; color: "#A1A1AA"; font.pixelSize: 13; maximumLineCount: 2; wrapMode: Text.WordWrap; elide: Text.ElideRight }
        }
        Rectangle {
            id: badge
            objectName: "countBadge"
            anchors.verticalCenter: parent.verticalCenter
            height: 32; radius: 16; width: Math.max(32, countText.implicitWidth + 20)
            color: column.accent
            PosText { id: countText; anchors.centerIn: parent; text: column.orders.length; color: "#08080A"; font.weight: Font.Black; font.pixelSize: 15 }
        }
    }
    Column {
        visible: column.orders.length === 0
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 30
        spacing: 6
        PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 40; name: column.icon; color: "#52525B" }
        PosText { anchors.horizontalCenter: parent.horizontalCenter; text: column.emptyTitle; color: "#D4D4D8"; font.pixelSize: 16; font.weight: Font.Bold }
        PosText { anchors.horizontalCenter: parent.horizontalCenter; text: column.emptyText; color: "#71717A"; font.pixelSize: 13 }
    }
    GridView {
        id: grid
        visible: column.orders.length > 0
        x: 24; y: columnHeader.y + columnHeader.height + 12
        width: parent.width - 48
        height: parent.height - y - 24
        // Clipped only while it scrolls, so the tiles' glow is not cut at the edge.
        clip: interactive
        // Every token in view: a customer does not scroll the board.
        readonly property var layout: column.board ? column.board.tileGrid(width, height, column.orders.length, column.readyColumn)
                                                   : ({ columns: 2, cellWidth: width / 2, cellHeight: width / 2 })
        interactive: contentHeight > height + 1
        cellWidth: layout.cellWidth
        cellHeight: layout.cellHeight
        model: column.orders
        delegate: Item {
            objectName: "tokenTile"
            width: grid.cellWidth; height: grid.cellHeight
            readonly property bool entering: entrance.running
            // Ready tiles glow in their accent; preparing ones only faintly.
            RectangularGlow {
                anchors.fill: tile
                scale: tile.scale
                opacity: tile.opacity
                glowRadius: column.readyColumn ? 14 : 6
                spread: 0.1
                cornerRadius: tile.radius + glowRadius
                color: Qt.rgba(column.accent.r, column.accent.g, column.accent.b, column.readyColumn ? 0.35 : 0.12)
            }
            Rectangle {
                id: tile
                anchors.fill: parent
                anchors.margins: 9
                radius: 16
                color: "#141417"
                border.width: column.readyColumn ? 2 : 1
                border.color: Qt.rgba(column.accent.r, column.accent.g, column.accent.b, column.readyColumn ? 0.8 : 0.4)
                ParallelAnimation {
                    id: entrance
                    NumberAnimation { target: tile; property: "scale"; from: 0; to: 1; duration: 350; easing.type: Easing.OutBack }
                    NumberAnimation { target: tile; property: "opacity"; from: 0; to: 1; duration: 350 }
                }
                Component.onCompleted: if (modelData.enters) entrance.start()
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 16
                    PosText { anchors.horizontalCenter: parent.horizontalCenter; text: "TOKEN"; color: column.accent; font.pixelSize: 13; font.weight: Font.Bold; font.letterSpacing: 2 }
                    PosText {
                        objectName: "tokenText"
                        width: parent.width
                        height: tile.height * 0.6
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: modelData.token
                        color: "white"
                        font.pixelSize: column.readyColumn ? 88 : 64
                        font.weight: Font.Black
                        fontSizeMode: Text.Fit
                        minimumPixelSize: 12
                        maximumLineCount: 1
                    }
                }
            }
        }
    }
}
