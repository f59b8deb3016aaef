import QtQuick
import Kovra.Kit
import Kovra.Kitchen
import "qrc:/widgets"

// One kitchen ticket: lane and waiting time, the marks a runner looks for,
// type and channel, KOT round and priority, the lines with their progress,
// the notes and the buttons that move it on. KitchenOrderCardState decides.
Item {
    id: root
    objectName: "kitchenCard"
    property var entry: ({})
    property string density: "board"
    property bool splitCompact: false
    property var host: null
    readonly property alias cardState: card
    readonly property var v: card.view
    readonly property bool compact: v.compact === true
    readonly property real pad: compact ? 10 : 14
    // Narrow board columns (four lanes on a small wall screen) keep the
    // primary label whole: the print control shrinks to its icon.
    readonly property bool iconPrint: compact || width < 400

    implicitHeight: frame.height + 6

    KitchenOrderCardState {
        id: card
        entry: root.entry
        density: root.density
        splitCompact: root.splitCompact
        host: root.host
    }

    PosShadow {
        visible: root.v.showShadow === true
        anchors.fill: frame
        anchors.margins: -spread
        radius: 14
        shadows: [{ "dx": 0, "dy": 4, "blur": 14, "color": Theme.alpha(root.v.shadowColor || "black", 0.22) }]
    }
    Rectangle {
        id: frame
        width: parent.width
        height: column.height
        radius: 14
        color: root.v.cardFill || Theme.surface
        clip: true

        Column {
            id: column
            width: parent.width

            // --- header band -------------------------------------------------
            PosBox {
                id: headerBand
                visible: root.v.splitCompact !== true
                width: parent.width
                height: visible ? (root.compact ? 40 : 48) : 0
                color: root.v.headerTint || "transparent"
                topLeftRadius: 14
                topRightRadius: 14
                bottomLeftRadius: 0
                bottomRightRadius: 0
                KitchenCardLanePill {
                    view: root.v
                    x: root.pad
                    anchors.verticalCenter: parent.verticalCenter
                    small: root.compact
                }
                KitchenCardElapsedChip {
                    view: root.v
                    anchors.right: parent.right
                    anchors.rightMargin: root.pad
                    anchors.verticalCenter: parent.verticalCenter
                    small: root.compact
                }
            }

            // --- body --------------------------------------------------------
            Column {
                id: body
                x: root.pad
                width: parent.width - 2 * root.pad
                topPadding: root.pad
                bottomPadding: root.pad
                spacing: 8

                Item {
                    visible: root.v.splitCompact === true
                    width: parent.width
                    height: visible ? 28 : 0
                    KitchenCardLanePill { view: root.v; anchors.verticalCenter: parent.verticalCenter; small: true }
                    KitchenCardElapsedChip { view: root.v; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; small: true }
                }

                Rectangle {
                    id: context
                    width: parent.width
                    height: contextRow.height + (framed ? 16 : 0)
                    readonly property bool framed: root.v.splitCompact !== true
                    color: framed ? Theme.surface : "transparent"
                    border.width: framed ? 1 : 0
                    border.color: Theme.border
                    radius: 12
                    Item {
                        id: contextRow
                        objectName: "contextRow"
                        readonly property real spacing: 10
                        // The chips go under the marks where beside them the
                        // widest would not fit (token and table in a narrow lane).
                        readonly property bool chipsBeside: width - marks.width - spacing >= chipFlow.widest
                        x: context.framed ? 8 : 0
                        y: context.framed ? 8 : 0
                        width: parent.width - 2 * x
                        height: chipsBeside ? Math.max(marks.height, chipColumn.height)
                                            : marks.height + (chipColumn.height > 0 ? 8 + chipColumn.height : 0)
                        Row {
                            id: marks
                            spacing: 8
                            Repeater {
                                model: root.v.marks || []
                                Rectangle {
                                    id: mark
                                    required property var modelData
                                    objectName: "mark_" + modelData.kind
                                    readonly property real side: root.compact ? 56 : 76
                                    width: Math.max(side, markColumn.implicitWidth + 12)
                                    height: side
                                    radius: 10
                                    color: root.v.markFill
                                    border.width: 1
                                    border.color: Theme.alpha(root.v.typeColor, 0.35)
                                    Column {
                                        id: markColumn
                                        anchors.centerIn: parent
                                        PosText {
                                            visible: mark.modelData.caption.length > 0
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            text: mark.modelData.caption
                                            color: Theme.readableOn(Theme.inkFor(root.v.typeColor, Theme.dark), Qt.tint(root.v.cardFill, mark.color))
                                            font.pixelSize: root.compact ? 9 : 11
                                            font.weight: Font.ExtraBold
                                            font.letterSpacing: 0.6
                                        }
                                        PosText {
                                            objectName: "markValue"
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            text: mark.modelData.value
                                            color: Theme.readableOn(Theme.inkFor(root.v.typeColor, Theme.dark), Qt.tint(root.v.cardFill, mark.color))
                                            font.pixelSize: root.compact ? 20 : 28
                                            font.weight: Font.Black
                                            fontSizeMode: Text.HorizontalFit
                                            minimumPixelSize: 10
                                            width: Math.min(implicitWidth, 140)
                                            horizontalAlignment: Text.AlignHCenter
                                        }
                                    }
                                }
                            }
                        }
                        Column {
                            id: chipColumn
                            x: contextRow.chipsBeside ? marks.width + contextRow.spacing : 0
                            y: contextRow.chipsBeside ? 0 : marks.height + 8
                            width: contextRow.width - x
                            spacing: 6
                            Flow {
                                id: chipFlow
                                objectName: "contextChips"
                                readonly property real widest: {
                                    let most = 0
                                    for (let i = 0; i < children.length; ++i) {
                                        if (children[i].visible)
                                            most = Math.max(most, children[i].implicitWidth)
                                    }
                                    return most
                                }
                                width: parent.width
                                spacing: 6
                                KitchenCardMetaPill {
                                    view: root.v
                                    compact: root.compact
                                    objectName: "typeChip"
                                    icon: root.v.typeIcon || ""
                                    label: root.v.typeLabel || ""
                                    fill: root.v.typeFill || "transparent"
                                    ink: root.v.typeInk || Theme.ink
                                }
                                KitchenCardMetaPill {
                                    view: root.v
                                    compact: root.compact
                                    objectName: "channelChip"
                                    visible: root.v.showChannel === true
                                    icon: root.v.channelIcon || ""
                                    label: root.v.channelLabel || ""
                                    fill: root.v.channelFill || "transparent"
                                    ink: root.v.channelInk || Theme.ink
                                }
                                KitchenCardMetaPill {
                                    view: root.v
                                    compact: root.compact
                                    objectName: "kotRoundChip"
                                    visible: (root.v.kotRoundText || "").length > 0
                                    label: root.v.kotRoundText || ""
                                    fill: Theme.canvas
                                    ink: Theme.ink
                                    edge: Theme.border
                                }
                                KitchenCardMetaPill {
                                    view: root.v
                                    compact: root.compact
                                    objectName: "paymentChip"
                                    visible: (root.v.paymentLabel || "").length > 0
                                    icon: root.v.paymentIcon || ""
                                    label: root.v.paymentLabel || ""
                                    fill: root.v.paymentFill || "transparent"
                                    ink: root.v.paymentInk || Theme.ink
                                }
                                KitchenCardMetaPill {
                                    view: root.v
                                    compact: root.compact
                                    objectName: "priorityChip"
                                    visible: (root.v.priorityText || "").length > 0
                                    label: root.v.priorityText || ""
                                    fill: root.v.dangerFill || "transparent"
                                    ink: root.v.dangerInk || Theme.ink
                                    edge: root.v.dangerBorder || "transparent"
                                }
                            }
                            PosText {
                                objectName: "orderNumberLine"
                                visible: text.length > 0
                                width: parent.width
                                text: root.v.orderNumberLine || ""
                                color: Theme.inkMuted
                                font.pixelSize: root.compact ? 12 : 14
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                        }
                    }
                }

                KitchenCardIconLine { compact: root.compact; icon: "person"; text: root.v.customerName || "" }
                KitchenCardIconLine { compact: root.compact; icon: "kitchen"; text: root.v.kitchenName || "" }
            }

            // Lines and notes at their whole height: the lane scrolls, so the
            // buttons never come over a dish or a note.
            Column {
                id: middleColumn
                objectName: "cardLines"
                width: parent.width
                // --- items -------------------------------------------------------
                Rectangle {
                    id: items
                    visible: root.v.hasItems === true
                    x: root.pad
                    width: parent.width - 2 * root.pad
                    height: visible ? itemsColumn.height + 12 : 0
                    radius: 12
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    Column {
                        id: itemsColumn
                        x: 10
                        y: 6
                        width: parent.width - 20
                        Item {
                            objectName: "itemsSummary"
                            width: parent.width
                            height: Math.max(32, summary.height + 8)
                            PosText {
                                id: summary
                                width: parent.width - 28
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.v.summaryText || ""
                                color: Theme.inkMuted
                                font.pixelSize: root.compact ? 12 : 14
                                font.weight: Font.Bold
                                wrapMode: Text.Wrap
                                maximumLineCount: root.v.summaryLines || 2
                                elide: Text.ElideRight
                            }
                            PosIcon {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22; height: 22
                                name: root.v.expandIcon || "expand_more"
                                color: Theme.inkMuted
                            }
                            TapHandler { onTapped: card.toggleExpanded() }
                        }
                        Repeater {
                            model: root.v.rows || []
                            KitchenItemRow {
                                width: itemsColumn.width
                                compact: root.compact
                                onTapped: card.tapItem(modelData.itemId)
                                onServed: card.serveItem(modelData.itemId)
                            }
                        }
                        // The fold opens the ticket whole, as the summary's chevron does.
                        Item {
                            objectName: "itemsMore"
                            visible: (root.v.moreText || "").length > 0
                            width: parent.width
                            height: visible ? Math.max(36, moreText.height + 8) : 0
                            readonly property color ink: root.v.moreNoted === true ? (root.v.calloutInk || Theme.ink)
                                                                                  : Theme.inkFor(root.v.accent || Theme.primary, Theme.dark)
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: Theme.ink
                                opacity: moreTap.pressed ? 0.06 : 0
                            }
                            PosIcon {
                                id: moreIcon
                                visible: root.v.moreNoted === true
                                anchors.verticalCenter: parent.verticalCenter
                                width: visible ? 18 : 0
                                height: 18
                                name: "notes"
                                color: parent.ink
                            }
                            PosText {
                                id: moreText
                                objectName: "itemsMoreText"
                                x: moreIcon.visible ? moreIcon.width + 6 : 0
                                width: parent.width - x - 28
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.v.moreText || ""
                                color: parent.ink
                                font.pixelSize: root.compact ? 12 : 14
                                font.weight: Font.Bold
                                wrapMode: Text.Wrap
                            }
                            PosIcon {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22; height: 22
                                name: "expand_more"
                                color: parent.ink
                            }
                            TapHandler { id: moreTap; onTapped: card.toggleExpanded() }
                            Accessible.role: Accessible.Button
                            Accessible.name: moreText.text
                        }
                    }
                }

                // --- notes -------------------------------------------------------
                Item {
                    width: parent.width
                    height: notesBox.visible ? notesBox.height + 8 : 0
                    Rectangle {
                        id: notesBox
                        objectName: "notesCallout"
                        visible: (root.v.notes || "").length > 0
                        x: root.pad
                        y: 8
                        width: parent.width - 2 * root.pad
                        height: notesText.height + 16
                        radius: 10
                        color: root.v.calloutFill || "transparent"
                        border.width: 1
                        border.color: root.v.calloutBorder || "transparent"
                        PosIcon { x: 8; y: 9; width: 18; height: 18; name: "notes"; color: root.v.calloutInk || Theme.ink }
                        PosText {
                            id: notesText
                            x: 32
                            y: 8
                            width: parent.width - 40
                            text: root.v.notes || ""
                            color: root.v.calloutInk || Theme.ink
                            font.pixelSize: root.compact ? 12 : 14
                            font.weight: Font.DemiBold
                            // Whole, always: an allergy can be its last words.
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            // --- actions -----------------------------------------------------
            Item { id: actionGap; width: 1; height: root.pad }
            PosBox {
                id: actionBox
                width: parent.width
                height: actions.height + 2 * root.pad
                color: Theme.canvas
                topLeftRadius: 0
                topRightRadius: 0
                bottomLeftRadius: 14
                bottomRightRadius: 14
                Column {
                    id: actions
                    x: root.pad
                    y: root.pad
                    width: parent.width - 2 * root.pad
                    spacing: 8
                    Item {
                        id: actionRow
                        width: parent.width
                        readonly property real buttonHeight: root.compact ? 42 : 52
                        // Four lanes side by side on a small screen: print and
                        // priority narrow down so the lane's label stays whole.
                        readonly property real iconWidth: width < 260 ? 34 : buttonHeight
                        readonly property real printBeside: root.v.canPrint !== true ? 0
                                                            : (root.iconPrint ? iconWidth : printRow.implicitWidth + 24) + 8
                        readonly property real besidePrimary: printBeside + iconWidth + 8
                        // What the label needs to show whole (the button elides
                        // inside 12 px a side).
                        readonly property real primaryNeeds: primaryButton.implicitWidth - 2 * primaryButton.sidePadding + 24
                        // Still no room (a longer label, a narrower lane): the label
                        // takes the row, print and priority share the one under it.
                        readonly property bool primaryApart: primaryNeeds > width - besidePrimary
                        readonly property real sharedWidth: printControl.visible ? (width - 8) / 2 : width
                        height: primaryApart ? 2 * buttonHeight + 8 : buttonHeight
                        // Print KOT: an icon in the compact looks, a text button on the board.
                        Item {
                            id: printControl
                            objectName: "printKot"
                            visible: root.v.canPrint === true
                            y: actionRow.primaryApart ? actionRow.buttonHeight + 8 : 0
                            width: !visible ? 0 : (actionRow.primaryApart ? actionRow.sharedWidth : actionRow.printBeside - 8)
                            height: actionRow.buttonHeight
                            opacity: card.printing ? 0.6 : 1
                            Rectangle { anchors.fill: parent; radius: 10; color: "transparent"; border.width: 1; border.color: Theme.border }
                            Row {
                                id: printRow
                                anchors.centerIn: parent
                                spacing: 6
                                PosSpinner { visible: card.printing; width: 18; height: 18; color: root.v.accent || Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                PosIcon { visible: !card.printing; width: 20; height: 20; name: "print"; color: root.v.accent || Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                PosText { visible: !root.iconPrint; text: root.v.printLabel || ""; color: Theme.inkFor(root.v.accent || Theme.primary, Theme.dark); font.weight: Font.Bold; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
                            }
                            TapHandler { enabled: !card.printing; onTapped: card.printKot() }
                            HoverHandler { id: printHover }
                            PosToolTip { hovered: root.iconPrint && printHover.hovered; text: root.v.printLabel || "" }
                        }
                        Item {
                            objectName: "bumpPriority"
                            x: printControl.visible ? printControl.width + 8 : 0
                            y: printControl.y
                            width: actionRow.primaryApart ? actionRow.sharedWidth : actionRow.iconWidth
                            height: actionRow.buttonHeight
                            Rectangle { anchors.fill: parent; radius: 10; color: "transparent"; border.width: 1; border.color: Theme.border }
                            PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "arrow_upward"; color: root.v.accent || Theme.primary }
                            TapHandler { onTapped: card.bump() }
                            HoverHandler { id: bumpHover }
                            PosToolTip { hovered: bumpHover.hovered; text: root.v.priorityTooltip || "" }
                        }
                        PosDialogButton {
                            id: primaryButton
                            objectName: "primaryAction"
                            x: actionRow.primaryApart ? 0 : actionRow.besidePrimary
                            width: actionRow.width - x
                            height: actionRow.buttonHeight
                            kind: "filled"
                            fill: root.v.primaryFill || Theme.primary
                            text: root.v.primaryLabel || ""
                            textSize: root.compact ? 14 : 16
                            onClicked: card.primary()
                        }
                    }
                    PosDialogButton {
                        objectName: "moveToReady"
                        visible: (root.v.moveToReadyLabel || "").length > 0
                        width: parent.width
                        height: visible ? (root.compact ? 40 : 46) : 0
                        kind: "filled"
                        fill: root.v.readyBg || "transparent"
                        textColor: root.v.readyFg || Theme.ink
                        text: root.v.moveToReadyLabel || ""
                        textSize: root.compact ? 13 : 15
                        onClicked: card.moveToReady()
                        Rectangle { anchors.fill: parent; radius: 12; color: "transparent"; border.width: 1; border.color: root.v.readyBorder || "transparent" }
                    }
                    PosDialogButton {
                        objectName: "alternateAction"
                        visible: (root.v.alternateLabel || "").length > 0
                        width: parent.width
                        height: visible ? (root.compact ? 40 : 46) : 0
                        kind: "outlined"
                        textColor: Theme.primaryInk
                        text: root.v.alternateLabel || ""
                        textSize: root.compact ? 13 : 15
                        onClicked: card.alternate()
                    }
                }
            }
        }
    }

    // The border lies over the bands, which would otherwise hide it.
    Rectangle {
        objectName: "cardBorder"
        anchors.fill: frame
        radius: 14
        color: "transparent"
        border.width: root.v.borderWidth || 1
        border.color: root.v.cardBorder || Theme.border
    }
}
