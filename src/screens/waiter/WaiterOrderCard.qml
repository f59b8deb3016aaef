import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One floor order: where it is, what it costs, each line's kitchen stage and
// the next step. Everything comes from `card` (WaiterOrdersState::cardFor).
Rectangle {
    id: root
    property var card: ({})
    signal toggle()
    signal addMore()
    signal runFood()
    signal serveTicket(var ticketId)
    signal bill()
    signal clearBill()

    objectName: "waiterOrderCard_" + (card.id !== undefined && card.id !== null ? card.id : "none")
    implicitHeight: content.implicitHeight + 28
    radius: 18
    color: Theme.surface
    border.color: card.emphasized ? Theme.alpha(card.accent, 0.5) : Theme.border
    border.width: card.emphasized ? 1.5 : 1
    clip: true

    Rectangle { width: 5; height: parent.height; color: root.card.accent || Theme.border }

    Column {
        id: content
        x: 18; y: 14
        width: parent.width - 32
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(headLeft.implicitHeight, headRight.implicitHeight)
            Column {
                id: headLeft
                anchors.left: parent.left
                anchors.right: headRight.left
                anchors.rightMargin: 10
                spacing: 2
                PosText { width: parent.width; text: root.card.title || ""; textFormat: Text.PlainText; font.pixelSize: 17; font.weight: Font.ExtraBold; elide: Text.ElideRight }
                PosText { objectName: "cardMeta"; width: parent.width; text: root.card.meta || ""; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight }
            }
            Column {
                id: headRight
                anchors.right: parent.right
                spacing: 4
                Rectangle {
                    objectName: "cardStatus"
                    anchors.right: parent.right
                    width: statusText.implicitWidth + 16; height: 24; radius: 12
                    color: Theme.softBackground(root.card.accent || Theme.primary, Theme.dark)
                    PosText { id: statusText; anchors.centerIn: parent; text: root.card.statusLabel || ""; font.pixelSize: 11; font.weight: Font.ExtraBold; color: Theme.softForeground(root.card.accent || Theme.primary, Theme.dark) }
                }
                PosText { anchors.right: parent.right; text: root.card.amount || ""; font.pixelSize: 16; font.weight: Font.Black }
            }
        }

        // The action banner.
        Rectangle {
            objectName: "cardRunFood"
            visible: !!root.card.banner && root.card.banner.kind === "run"
            width: parent.width
            height: visible ? 60 : 0
            radius: 14
            color: Theme.fillFor("#059669")
            PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 24; height: 24; name: "room_service"; color: "white" }
            Column {
                x: 46
                anchors.verticalCenter: parent.verticalCenter
                PosText { text: root.card.banner ? root.card.banner.title || "" : ""; color: "white"; font.weight: Font.ExtraBold }
                PosText { text: root.card.banner ? root.card.banner.subtitle || "" : ""; color: "white"; font.pixelSize: 12 }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: tagText.implicitWidth + 16; height: 26; radius: 13
                color: "white"
                PosText { id: tagText; anchors.centerIn: parent; text: L10n.text("waiterRunFoodAction", L10n.revision); color: "#047857"; font.pixelSize: 12; font.weight: Font.ExtraBold }
            }
            MouseArea { anchors.fill: parent; onClicked: root.runFood() }
        }
        Rectangle {
            objectName: "cardInfoBanner"
            readonly property var b: root.card.banner || ({})
            visible: b.kind === "info"
            width: parent.width
            height: visible ? infoColumn.implicitHeight + 18 : 0
            radius: 14
            color: Theme.softBackground(b.color || Theme.primary, Theme.dark)
            border.color: Theme.alpha(b.color || Theme.primary, b.muted ? 0.22 : 0.35)
            PosIcon { x: 12; y: 10; width: 20; height: 20; name: parent.b.icon || "info_outline"; color: parent.b.muted ? Theme.inkMuted : (parent.b.color || Theme.primary) }
            Column {
                id: infoColumn
                x: 42; y: 9
                width: parent.width - 54
                PosText { text: parent.parent.b.title || ""; font.weight: Font.ExtraBold; color: parent.parent.b.muted ? Theme.ink : (parent.parent.b.color ? Theme.inkFor(parent.parent.b.color, Theme.dark) : Theme.ink) }
                PosText { width: parent.width; text: parent.parent.b.subtitle || ""; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
            }
        }

        // The items.
        Column {
            visible: root.card.hasLines === true
            width: parent.width
            spacing: 6
            Item {
                width: parent.width
                height: 20
                PosText { text: L10n.text("waiterCardItemsHeading", L10n.revision); font.pixelSize: 12; font.weight: Font.ExtraBold; color: Theme.inkMuted }
                PosText { anchors.right: parent.right; text: root.card.itemsBadge || ""; font.pixelSize: 12; font.weight: Font.ExtraBold; color: root.card.itemsBadgeColor ? Theme.inkFor(root.card.itemsBadgeColor, Theme.dark) : Theme.inkMuted }
            }
            Repeater {
                model: root.card.rows || []
                Item {
                    id: line
                    required property var modelData
                    required property int index
                    width: parent.width
                    height: modelData.header ? (index === 0 ? 18 : 26) : Math.max(40, lineColumn.implicitHeight + 16)
                    PosText {
                        visible: line.modelData.header
                        anchors.bottom: parent.bottom
                        text: line.modelData.header ? line.modelData.text : ""
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                        color: Theme.inkMuted
                    }
                    Rectangle {
                        visible: !line.modelData.header
                        anchors.fill: parent
                        radius: 10
                        color: line.modelData.ready ? Theme.softBackground("#059669", Theme.dark) : Theme.surfaceMuted
                        border.color: line.modelData.ready ? Theme.alpha(Theme.softForeground("#059669", Theme.dark), 0.4) : "transparent"
                        clip: true
                        Rectangle { width: 4; height: parent.height; color: line.modelData.stripe || "transparent" }
                        Column {
                            id: lineColumn
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 14 - trailing.width - 16
                            PosText { id: lineText; width: parent.width; text: line.modelData.text || ""; textFormat: Text.PlainText; font.pixelSize: 13; font.weight: Font.DemiBold; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight }
                            PosText { objectName: "lineDetail"; visible: (line.modelData.detail || "").length > 0; width: parent.width; text: line.modelData.detail || ""; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
                            PosText { visible: (line.modelData.station || "").length > 0; text: line.modelData.station || ""; textFormat: Text.PlainText; font.pixelSize: 11; color: Theme.inkMuted }
                        }
                        Item {
                            id: trailing
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: line.modelData.serve ? serve.width : badge.width
                            height: 26
                            Rectangle {
                                id: serve
                                objectName: "serveTicket_" + line.modelData.ticketId
                                visible: line.modelData.serve === true
                                width: serveText.implicitWidth + 16; height: 26; radius: 8
                                color: Theme.fillFor("#059669")
                                PosText { id: serveText; anchors.centerIn: parent; text: L10n.text("waiterRunFoodAction", L10n.revision); color: "white"; font.pixelSize: 11; font.weight: Font.ExtraBold }
                                MouseArea { anchors.fill: parent; onClicked: root.serveTicket(line.modelData.ticketId) }
                            }
                            Rectangle {
                                id: badge
                                visible: line.modelData.serve !== true
                                width: badgeText.implicitWidth + 14; height: 22; radius: 11
                                anchors.verticalCenter: parent.verticalCenter
                                color: Theme.alpha(line.modelData.badge || "grey", 0.14)
                                PosText { id: badgeText; anchors.centerIn: parent; text: line.modelData.stage || ""; font.pixelSize: 11; font.weight: Font.Bold; color: line.modelData.badge ? Theme.readableOn(Theme.inkFor(line.modelData.badge, Theme.dark), Qt.tint(trailing.parent.color, badge.color)) : Theme.inkMuted }
                            }
                        }
                    }
                }
            }
            PosText {
                objectName: "cardMore"
                visible: (root.card.more || "").length > 0
                text: root.card.more || ""
                font.pixelSize: 12
                font.weight: Font.Bold
                color: root.card.moreReady ? Theme.inkFor("#059669", Theme.dark) : Theme.inkMuted
            }
            Item {
                objectName: "cardToggle"
                visible: root.card.canToggle === true
                width: toggleRow.implicitWidth
                height: toggleRow.implicitHeight
                Row {
                    id: toggleRow
                    spacing: 4
                    PosText { text: root.card.expanded ? L10n.text("waiterCardHideTicket", L10n.revision) : L10n.text("waiterCardShowTicket", L10n.revision); font.pixelSize: 12; font.weight: Font.Bold; color: Theme.primaryInk }
                    PosIcon { width: 16; height: 16; name: root.card.expanded ? "expand_less" : "expand_more"; color: Theme.primaryInk }
                }
                MouseArea { anchors.fill: parent; onClicked: root.toggle() }
            }
        }

        Row {
            width: parent.width
            spacing: 10
            PosDialogButton {
                objectName: "cardAddMore"
                width: (parent.width - 10) / 2
                height: 44
                kind: "outlined"
                icon: "add"
                text: L10n.text("waiterAddMore", L10n.revision)
                onClicked: root.addMore()
            }
            PosDialogButton {
                objectName: "cardBill"
                width: (parent.width - 10) / 2
                height: 44
                enabled: root.card.canBill === true
                opacity: enabled ? 1 : 0.45
                kind: root.card.billRequested ? "filled" : "outlined"
                fill: Theme.fillFor("#D97706")
                icon: "receipt"
                text: root.card.billRequested ? L10n.text("waiterTableActionViewBill", L10n.revision) : L10n.text("waiterRequestBill", L10n.revision)
                onClicked: root.bill()
            }
        }
        PosDialogButton {
            objectName: "cardClearBill"
            visible: root.card.billRequested === true
            kind: "text"
            textColor: Theme.inkFor("#D97706", Theme.dark)
            icon: "undo"
            text: L10n.text("waiterTableActionClearBill", L10n.revision)
            onClicked: root.clearBill()
        }
    }
}
