import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One line of a ticket: status dot, quantity, name with its badge, counter,
// modifiers and notes; Serve on a ready line. The row reacts only when the
// line can change (it has an id and is not cancelled).
Item {
    id: root
    required property var modelData
    property bool compact: false
    signal tapped()
    signal served()

    objectName: "itemRow_" + modelData.itemId
    // In a narrow lane (four side by side on a 1024 px screen) the name beside
    // Serve would break inside its words: Serve goes under the line instead.
    readonly property bool serveBelow: serve.visible
                                       && root.width - texts.x - serve.width - 8 < (compact ? 110 : 130)
    height: Math.max(dot.height, texts.height + (serveBelow ? serve.height + 6 : 0)) + (compact ? 10 : 14)

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.ink
        opacity: tap.pressed ? 0.06 : 0
    }
    Rectangle {
        id: dot
        x: 0
        y: (compact ? 5 : 7) + 2
        width: compact ? 22 : 26
        height: width
        radius: width / 2
        color: root.modelData.dotFill
        border.width: 2
        border.color: root.modelData.dotRing
        PosIcon {
            visible: root.modelData.dotIcon.length > 0
            anchors.centerIn: parent
            width: parent.width - 8; height: width
            name: root.modelData.dotIcon
            color: "white"
        }
    }
    Rectangle {
        id: qty
        x: dot.width + 8
        y: dot.y
        width: Math.max(height, qtyText.implicitWidth + 10)
        height: compact ? 22 : 26
        radius: 6
        color: root.modelData.qtyFill
        PosText {
            id: qtyText
            anchors.centerIn: parent
            text: root.modelData.quantity
            color: root.modelData.qtyInk
            font.pixelSize: root.compact ? 13 : 16
            font.weight: Font.Black
        }
    }
    Column {
        id: texts
        x: qty.x + qty.width + 10
        y: root.compact ? 5 : 7
        width: root.width - x - (serve.visible && !root.serveBelow ? serve.width + 8 : 0)
        spacing: 2
        Flow {
            width: parent.width
            spacing: 6
            PosText {
                id: nameText
                objectName: "itemName"
                readonly property int basePixelSize: root.compact ? 14 : 17
                // A word wider than the column beside Serve would break mid-word:
                // shrink the name a little instead, down to a readable floor.
                readonly property real widestWord: {
                    let widest = 0
                    for (const word of String(root.modelData.name).split(/\s+/))
                        widest = Math.max(widest, nameMetrics.advanceWidth(word))
                    return widest
                }
                // Measured apart from the item: implicitWidth of wrapping text
                // follows its own width and looped.
                width: Math.min(Math.ceil(nameWidth.advanceWidth) + 1, parent.width)
                text: root.modelData.name
                color: root.modelData.delivered ? Theme.inkMuted : Theme.ink
                font.strikeout: root.modelData.delivered
                font.pixelSize: parent.width > 0 && widestWord > parent.width - 1
                                ? Math.max(root.compact ? 11 : 13, Math.floor(basePixelSize * (parent.width - 1) / widestWord))
                                : basePixelSize
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                TextMetrics {
                    id: nameWidth
                    font: nameText.font
                    text: nameText.text
                }
                FontMetrics {
                    id: nameMetrics
                    font.family: Theme.fontFamily
                    font.pixelSize: nameText.basePixelSize
                    font.weight: Font.Bold
                }
            }
            Rectangle {
                visible: root.modelData.badge.length > 0
                height: 20
                width: badgeText.implicitWidth + 12
                radius: 10
                color: root.modelData.badgeFill
                PosText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.modelData.badge
                    color: root.modelData.badgeInk
                    font.pixelSize: 11
                    font.weight: Font.ExtraBold
                }
            }
        }
        PosText {
            visible: text.length > 0
            width: parent.width
            text: root.modelData.counter
            color: root.modelData.counterInk
            font.pixelSize: root.compact ? 11 : 13
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        PosText {
            visible: text.length > 0
            width: parent.width
            text: root.modelData.modifiers
            color: Theme.inkMuted
            font.strikeout: root.modelData.delivered
            font.pixelSize: root.compact ? 12 : 14
            wrapMode: Text.Wrap
        }
        PosText {
            visible: text.length > 0
            width: parent.width
            text: root.modelData.notes
            color: Theme.statusColors("pending").fg
            font.pixelSize: root.compact ? 12 : 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }
    TapHandler {
        id: tap
        enabled: root.modelData.actionable
        onTapped: root.tapped()
    }
    Rectangle {
        id: serve
        objectName: "serveItem"
        visible: root.modelData.showServe
        x: root.serveBelow ? texts.x : root.width - width
        y: root.serveBelow ? texts.y + texts.height + 6 : dot.y - 2
        width: serveRow.implicitWidth + 20
        height: root.compact ? 30 : 36
        radius: 8
        color: Theme.fillFor("#039BE5")
        Row {
            id: serveRow
            anchors.centerIn: parent
            spacing: 4
            PosIcon { width: 16; height: 16; name: "done_all"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            PosText { id: serveText; objectName: "serveItemLabel"; text: L10n.posText("kitchenItemServe", "Serve", L10n.revision); color: "white"; font.pixelSize: root.compact ? 12 : 13; font.weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
        }
        Accessible.role: Accessible.Button
        Accessible.name: serveText.text
        // An exclusive grab on press keeps the row's own tap from taking the
        // same click and sending the line straight back to cooking.
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: root.served()
        }
        HoverHandler { id: serveHover }
        PosToolTip { text: L10n.posText("kitchenItemServeTooltip", "Mark this item served", L10n.revision); hovered: serveHover.hovered }
    }
}
