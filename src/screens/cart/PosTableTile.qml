import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One table card: name with its status dot and mark, amount, meta line,
// "No order" chip and the footer pill. Everything comes from `tile`.
Item {
    id: root
    property var tile: ({})
    signal tapped()
    objectName: "tableTile_" + (tile.id !== undefined ? tile.id : "none")

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 16
        shadows: Theme.cardShadows(root.tile.selected ? Theme.primary : (root.tile.noOrder ? root.tile.amber : "black"))
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: root.tile.background || Theme.surface
        border.color: root.tile.useAccentBorder ? Theme.primary : (root.tile.border || Theme.border)
        border.width: root.tile.borderWidth || 1
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    Column {
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6
        Row {
            width: parent.width
            spacing: 6
            Rectangle { width: 10; height: 10; radius: 5; color: root.tile.dot || "grey"; anchors.verticalCenter: parent.verticalCenter }
            PosText {
                width: parent.width - 16 - (markIcon.visible ? 22 : 0)
                text: root.tile.name || ""
                font.pixelSize: 15
                font.weight: Font.ExtraBold
                color: root.tile.ink || Theme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PosIcon {
                id: markIcon
                objectName: "tileMark"
                visible: (root.tile.mark || "").length > 0
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                name: root.tile.mark === "pending" ? "schedule" : (root.tile.mark || "check")
                opacity: root.tile.mark === "receipt" ? (Theme.dark ? 0.72 : 0.75) : 1
                color: root.tile.mark === "check" ? Theme.primary : (root.tile.mark === "pending" ? (root.tile.amber || "orange") : (Theme.dark ? "white" : (root.tile.ink || Theme.ink)))
            }
        }
        PosText {
            visible: (root.tile.amount || "").length > 0
            text: root.tile.amount || ""
            font.pixelSize: 20
            font.weight: Font.Black
            color: root.tile.ink || Theme.ink
        }
        Row {
            width: parent.width
            visible: (root.tile.meta || "").length > 0
            spacing: 4
            PosIcon { width: 13; height: 13; name: root.tile.metaIcon || "schedule"; color: root.tile.metaInk || Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
            // One line inside the card: on a phone's narrow card the short
            // form ("4 · 13m ago"), which may shrink a little; never past the border.
            TextMetrics { id: fullMeta; font: metaText.font; text: root.tile.meta || "" }
            PosText {
                id: metaText
                objectName: "tileMeta"
                width: parent.width - 17
                text: fullMeta.advanceWidth <= width || !root.tile.metaShort ? (root.tile.meta || "") : root.tile.metaShort
                font.pixelSize: 12
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
                maximumLineCount: 1
                color: root.tile.metaInk || Theme.inkMuted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Rectangle {
            objectName: "tileNoOrderChip"
            visible: root.tile.noOrder === true
            width: noOrderRow.implicitWidth + 20
            height: 22
            radius: 11
            color: Theme.dark ? Theme.alpha(root.tile.amber, 0.22) : "#FFFBEB"
            Row {
                id: noOrderRow
                anchors.centerIn: parent
                spacing: 4
                PosIcon { objectName: "tileNoOrderIcon"; anchors.verticalCenter: parent.verticalCenter; width: 13; height: 13; name: "restaurant_menu"; color: root.tile.amberInk || "orange" }
                PosText { id: noOrderText; anchors.verticalCenter: parent.verticalCenter; text: L10n.text("waiterNoOrderBadge", L10n.revision); font.pixelSize: 11; font.weight: Font.Bold; color: root.tile.amberInk || "orange" }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        x: 10
        width: parent.width - 20
        height: 26
        radius: 13
        color: root.tile.pillFill || "transparent"
        PosText {
            objectName: "tileFooter"
            anchors.centerIn: parent
            width: parent.width - 12
            horizontalAlignment: Text.AlignHCenter
            text: root.tile.footer || ""
            font.pixelSize: 12
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            font.weight: Font.Bold
            color: root.tile.pillInk || Theme.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.tapped() }
}
