import QtQuick
import Kovra.Kit
import Kovra.OrderCard
import "qrc:/widgets"

// One order of the orders list: the status band, the order's facts, its
// first items, notes and cancellation, and the actions its state allows.
// Everything it does is a signal to the list.
Item {
    id: root
    objectName: "orderCard"

    property var order: ({})
    property bool held: false
    property bool isOnCart: false
    property bool resuming: false
    property string nextStatus: ""
    property string nextStatusLabel: ""
    property string currency: "USD"
    property bool resumeEnabled: false
    property bool clearHeldEnabled: false
    property bool compact: false
    readonly property alias cardState: cardState

    signal detailsRequested()
    signal resumeRequested()
    signal statusRequested(string status)
    signal cancelRequested()
    signal clearHeldRequested()
    signal collectRequested()
    signal printReceiptRequested()
    signal printKotRequested()

    readonly property real pad: compact ? 10 : 14
    readonly property color slate: Theme.dark ? "#94A3B8" : "#64748B"

    implicitWidth: 480
    implicitHeight: column.implicitHeight

    PosOrderCardState {
        id: cardState
        order: root.order
        held: root.held
        isOnCart: root.isOnCart
        resuming: root.resuming
        nextStatus: root.nextStatus
        nextStatusLabel: root.nextStatusLabel
        currency: root.currency
        resumeEnabled: root.resumeEnabled
        clearHeldEnabled: root.clearHeldEnabled
    }
    Component.onCompleted: {
        cardState.detailsRequested.connect(root.detailsRequested)
        cardState.resumeRequested.connect(root.resumeRequested)
        cardState.statusRequested.connect(root.statusRequested)
        cardState.cancelRequested.connect(root.cancelRequested)
        cardState.clearHeldRequested.connect(root.clearHeldRequested)
        cardState.collectRequested.connect(root.collectRequested)
        cardState.printReceiptRequested.connect(root.printReceiptRequested)
        cardState.printKotRequested.connect(root.printKotRequested)
    }

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 16
        shadows: [{ "dx": 0, "dy": 4, "blur": 14, "color": Theme.alpha(cardState.statusColor, 0.10) }]
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: cardState.cardBackground
        border.width: 1
        border.color: cardState.cardBorder
    }

    Column {
        id: column
        width: root.width

        // --- header band -------------------------------------------------
        Item {
            width: parent.width
            height: band.implicitHeight + 2 * (root.compact ? 8 : 10)
            // What the band's texts stand on: its tint over the card.
            readonly property color bandFill: Qt.tint(cardState.cardBackground, bandTint.color)
            PosBox {
                id: bandTint
                anchors.fill: parent
                anchors.margins: 1
                topLeftRadius: 15
                topRightRadius: 15
                bottomLeftRadius: 0
                bottomRightRadius: 0
                color: Theme.alpha(cardState.statusColor, cardState.ready ? (Theme.dark ? 0.32 : 0.22)
                                                                          : (Theme.dark ? 0.16 : 0.09))
            }
            Row {
                id: band
                x: root.pad
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 2 * root.pad
                spacing: 8

                Rectangle {
                    id: statusChip
                    objectName: "orderStatusChip"
                    height: 26
                    width: statusRow.implicitWidth + 16
                    radius: 13
                    anchors.verticalCenter: parent.verticalCenter
                    color: cardState.statusPlate
                    border.width: cardState.ready ? 0 : 1
                    border.color: Theme.alpha(cardState.statusColor, 0.35)
                    Row {
                        id: statusRow
                        anchors.centerIn: parent
                        spacing: 5
                        PosIcon {
                            width: 14
                            height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            name: cardState.statusIcon
                            color: cardState.statusOnPlate
                        }
                        PosText {
                            objectName: "orderStatusTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: cardState.statusTitle
                            color: cardState.statusOnPlate
                            font.pixelSize: 11
                            font.weight: Font.Black
                            font.letterSpacing: 0.5
                        }
                    }
                }
                Rectangle {
                    objectName: "orderOnCart"
                    visible: root.isOnCart
                    height: 22
                    width: onCartText.implicitWidth + 14
                    radius: 11
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.softBackground("#D97706", Theme.dark)
                    PosText {
                        id: onCartText
                        anchors.centerIn: parent
                        text: L10n.text("ordersOnCart", L10n.revision)
                        color: Theme.softForeground("#D97706", Theme.dark)
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                    }
                }
                Item {
                    height: 1
                    width: Math.max(0, band.width - statusChip.width - (root.isOnCart ? onCartText.implicitWidth + 22 : 0)
                                       - (agePill.visible ? agePill.width + 8 : 0) - amount.implicitWidth - 3 * 8)
                }
                Rectangle {
                    id: agePill
                    objectName: "orderAge"
                    visible: cardState.ageText.length > 0
                    height: 22
                    width: ageRow.implicitWidth + 14
                    radius: 11
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.alpha(root.slate, 0.12)
                    Row {
                        id: ageRow
                        anchors.centerIn: parent
                        spacing: 4
                        PosIcon {
                            width: 12
                            height: 12
                            anchors.verticalCenter: parent.verticalCenter
                            name: "schedule"
                            color: root.slate
                        }
                        PosText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: cardState.ageText
                            color: Theme.readableOn(root.slate, Qt.tint(band.parent.bandFill, agePill.color))
                            font.pixelSize: 11
                            font.weight: Font.Bold
                        }
                    }
                }
                PosText {
                    id: amount
                    objectName: "orderAmount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: cardState.amountText
                    color: Theme.readableOn(Theme.inkFor(cardState.statusColor, Theme.dark), band.parent.bandFill)
                    font.pixelSize: root.compact ? 17 : 20
                    font.weight: Font.Black
                }
            }
        }

        // --- body: a tap opens the details ---------------------------------
        Item {
            id: body
            objectName: "orderBody"
            width: parent.width
            height: bodyColumn.implicitHeight + 2 * root.pad

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: cardState.openDetails()
            }

            Column {
                id: bodyColumn
                x: root.pad
                y: root.pad
                width: parent.width - 2 * root.pad
                spacing: 10

                // Information box.
                Rectangle {
                    width: parent.width
                    height: infoRow.implicitHeight + 20
                    radius: 12
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.alpha(Theme.border, 0.7)

                    Row {
                        id: infoRow
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 12

                        Rectangle {
                            id: mark
                            objectName: "orderPrimaryMark"
                            readonly property color tone: cardState.held ? "#D97706" : cardState.typeColor
                            width: root.compact ? 54 : 64
                            height: width
                            radius: 12
                            color: Theme.alpha(tone, 0.12)
                            border.width: 1
                            border.color: Theme.alpha(tone, 0.3)
                            PosIcon {
                                visible: cardState.held
                                anchors.centerIn: parent
                                width: 28
                                height: 28
                                name: "pause"
                                color: mark.tone
                            }
                            Column {
                                visible: !cardState.held
                                anchors.centerIn: parent
                                PosText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: cardState.tokenCaption
                                    color: Theme.inkFor(mark.tone, Theme.dark)
                                    font.pixelSize: 9
                                    font.weight: Font.Black
                                    font.letterSpacing: 0.8
                                }
                                PosText {
                                    objectName: "orderToken"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: mark.width - 8
                                    horizontalAlignment: Text.AlignHCenter
                                    text: cardState.tokenText
                                    color: Theme.inkFor(mark.tone, Theme.dark)
                                    // An offline token (L11-3) shrinks to fit the square.
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 12
                                    font.pixelSize: root.compact ? 20 : 24
                                    font.weight: Font.Black
                                }
                            }
                        }

                        Column {
                            width: infoRow.width - mark.width - infoRow.spacing
                            spacing: 8
                            anchors.verticalCenter: parent.verticalCenter

                            Row {
                                width: parent.width
                                spacing: 6
                                PosText {
                                    objectName: "orderNumber"
                                    width: Math.min(implicitWidth, parent.width - copyButton.width - 6
                                                    - (tableChip.visible ? tableChip.width + 6 : 0))
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: cardState.numberText
                                    font.pixelSize: root.compact ? 15 : 17
                                    font.weight: Font.ExtraBold
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                PosIconButton {
                                    id: copyButton
                                    objectName: "orderCopyNumber"
                                    width: 26
                                    height: 26
                                    iconSize: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "content_copy"
                                    color: Theme.inkMuted
                                    tooltip: "Copy order number"
                                    onClicked: cardState.copyNumber()
                                }
                                OrderCardChip {
                                    id: tableChip
                                    objectName: "orderTableChip"
                                    visible: cardState.tableName.length > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: cardState.tableName
                                    tone: "#059669"
                                    icon: "table_restaurant"
                                }
                            }

                            Flow {
                                objectName: "orderChips"
                                width: parent.width
                                spacing: 6
                                Repeater {
                                    model: cardState.chips
                                    delegate: OrderCardChip {
                                        required property var modelData
                                        objectName: "orderChip"
                                        label: modelData.label
                                        tone: modelData.color
                                        icon: modelData.icon
                                    }
                                }
                            }

                            Row {
                                visible: cardState.customerName.length > 0
                                width: parent.width
                                spacing: 6
                                PosIcon {
                                    width: 14
                                    height: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "person"
                                    color: root.slate
                                }
                                PosText {
                                    objectName: "orderCustomer"
                                    width: parent.width - 20
                                    text: cardState.customerName
                                    color: root.slate
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                }

                // Items.
                Rectangle {
                    objectName: "orderItems"
                    visible: cardState.items.length > 0
                    width: parent.width
                    height: itemsColumn.implicitHeight + 16
                    radius: 12
                    color: Theme.alpha(Theme.surface, 0.7)
                    border.width: 1
                    border.color: Theme.alpha(Theme.border, 0.6)
                    Column {
                        id: itemsColumn
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 6
                        Repeater {
                            model: cardState.items
                            delegate: Row {
                                required property var modelData
                                objectName: "orderItemRow"
                                width: itemsColumn.width
                                spacing: 8
                                Rectangle {
                                    width: Math.max(26, qty.implicitWidth + 10)
                                    height: 22
                                    radius: 6
                                    color: Theme.alpha(cardState.typeColor, 0.14)
                                    PosText {
                                        id: qty
                                        anchors.centerIn: parent
                                        text: modelData.quantity
                                        color: Theme.readableOn(Theme.inkFor(cardState.typeColor, Theme.dark), Qt.tint(cardState.cardBackground, parent.color))
                                        font.pixelSize: 12
                                        font.weight: Font.Black
                                    }
                                }
                                Column {
                                    width: parent.width - 34 - lineAmount.implicitWidth - 16
                                    PosText {
                                        width: parent.width
                                        text: modelData.name
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                    }
                                    PosText {
                                        visible: modelData.modifiers.length > 0
                                        width: parent.width
                                        text: modelData.modifiers
                                        color: Theme.inkMuted
                                        font.pixelSize: 11
                                        wrapMode: Text.WordWrap
                                    }
                                }
                                PosText {
                                    id: lineAmount
                                    text: modelData.amount
                                    font.pixelSize: 13
                                    font.weight: Font.Bold
                                }
                            }
                        }
                        PosText {
                            objectName: "orderMoreItems"
                            visible: cardState.moreItemsText.length > 0
                            text: cardState.moreItemsText
                            color: Theme.inkMuted
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                }

                // Notes.
                OrderCardCallout {
                    objectName: "orderNotes"
                    visible: cardState.notes.length > 0
                    width: parent.width
                    colors: cardState.noteColors
                    icon: "notes"
                    text: cardState.notes
                }

                // Cancellation.
                OrderCardCallout {
                    objectName: "orderCancellation"
                    visible: cardState.showCancelCallout
                    width: parent.width
                    colors: cardState.cancelColors
                    icon: "highlight_off"
                    text: cardState.cancelReasonText
                    note: cardState.cancelNote
                }
            }
        }

        // --- action bar ----------------------------------------------------
        Item {
            width: parent.width
            height: actions.implicitHeight + 2 * (root.compact ? 8 : 10)
            PosBox {
                anchors.fill: parent
                anchors.margins: 1
                topLeftRadius: 0
                topRightRadius: 0
                bottomLeftRadius: 15
                bottomRightRadius: 15
                color: Theme.canvas
            }
            Column {
                id: actions
                x: root.pad
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 2 * root.pad
                spacing: 8

                Row {
                    id: firstRow
                    width: parent.width
                    spacing: 6
                    Repeater {
                        id: iconActions
                        model: cardState.iconActions
                        delegate: PosIconButton {
                            required property var modelData
                            objectName: "orderAction_" + modelData.key
                            width: 40
                            height: 40
                            radius: 10
                            iconSize: 18
                            icon: modelData.icon
                            tooltip: modelData.label
                            color: modelData.destructive ? Theme.statusColors("cancelled").fg : Theme.ink
                            background: modelData.destructive ? Theme.statusColors("cancelled").bg
                                                              : Theme.alpha(Theme.ink, 0.05)
                            onClicked: cardState.runIconAction(modelData.key)
                        }
                    }
                    OrderActionButton {
                        objectName: "orderPrimary"
                        visible: cardState.primary.length > 0
                        width: Math.max(80, firstRow.width - iconActions.count * 46)
                        text: cardState.primaryLabel
                        icon: cardState.primaryIcon
                        busy: cardState.primary === "resume" && root.resuming
                        color: cardState.primaryColor
                        enabled: cardState.primaryEnabled
                        onClicked: cardState.pressPrimary()
                    }
                }

                OrderActionButton {
                    objectName: "orderAdvanceBelow"
                    visible: cardState.advanceBelow
                    width: parent.width
                    text: cardState.advanceLabel
                    icon: "check"
                    color: Theme.primary
                    onClicked: cardState.pressAdvance()
                }

                Row {
                    visible: cardState.showMarkReady || cardState.showMarkDone
                    width: parent.width
                    spacing: 8
                    readonly property int shown: (cardState.showMarkReady ? 1 : 0) + (cardState.showMarkDone ? 1 : 0)
                    OrderActionButton {
                        objectName: "orderMarkReady"
                        visible: cardState.showMarkReady
                        width: (parent.width - (parent.shown - 1) * 8) / Math.max(1, parent.shown)
                        text: cardState.markReadyLabel
                        outlined: true
                        color: cardState.readyOutline.foreground
                        fill: cardState.readyOutline.background
                        borderColor: cardState.readyOutline.border
                        onClicked: cardState.markReady()
                    }
                    OrderActionButton {
                        objectName: "orderMarkDone"
                        visible: cardState.showMarkDone
                        width: (parent.width - (parent.shown - 1) * 8) / Math.max(1, parent.shown)
                        text: cardState.markDoneLabel
                        color: "#0288D1"
                        onClicked: cardState.markDone()
                    }
                }

                OrderActionButton {
                    objectName: "orderClearHeld"
                    visible: cardState.canClearHeld
                    width: parent.width
                    text: L10n.posText("ordersClearHeld", "Clear held", L10n.revision)
                    icon: "delete"
                    outlined: true
                    color: "#D97706"
                    enabled: !root.resuming
                    onClicked: cardState.clearHeld()
                }
            }
        }
    }
}
