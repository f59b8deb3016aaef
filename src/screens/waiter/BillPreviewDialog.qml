import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"

// A table's bill: request it in full, by items or in equal parts, or, once
// requested, see the request and cancel it.
PosDialogShell {
    id: root
    objectName: "billPreviewDialog"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var order: null
    property int tableId: 0
    property string tableName: ""
    readonly property alias bill: billState

    WaiterBillState {
        id: billState
        controller: root.controller
        order: root.order
        tableId: root.tableId
        tableName: root.tableName
        onCloseRequested: Overlays.closeFrom(root, true)
    }
    Component.onDestruction: billState.dispose()

    readonly property color amber: "#D97706"
    maxWidth: 440
    icon: "receipt"
    accent: billState.requested ? amber : "#FF6200"
    title: billState.title
    subtitle: billState.subtitle
    closeAction: billState.busy ? null : function() { Overlays.dismissFrom(root) }

    Column {
        width: parent.width
        spacing: 12

        Rectangle {
            objectName: "billRequestedBanner"
            visible: billState.requested
            width: parent.width
            height: bannerText.implicitHeight + 20
            radius: 12
            color: Theme.softBackground(root.amber, Theme.dark)
            border.color: Theme.alpha(root.amber, 0.35)
            PosText { id: bannerText; x: 12; y: 10; width: parent.width - 24; wrapMode: Text.WordWrap; text: billState.requestedHint; textFormat: Text.PlainText; color: Theme.softForeground(root.amber, Theme.dark); font.weight: Font.Bold }
        }

        Row {
            visible: !billState.requested && billState.items.length > 0
            width: parent.width
            spacing: 8
            Repeater {
                model: [{ m: "full", k: "waiterBillModeFull" }, { m: "items", k: "waiterBillModeSplitItems" }, { m: "equal", k: "waiterBillModeSplitEqual" }]
                PosChoiceChip {
                    required property var modelData
                    objectName: "billMode_" + modelData.m
                    text: L10n.text(modelData.k, L10n.revision)
                    selected: billState.mode === modelData.m
                    onTapped: billState.mode = modelData.m
                }
            }
        }

        Rectangle {
            width: parent.width
            height: Math.min(220, itemsColumn.implicitHeight)
            visible: billState.items.length > 0
            color: "transparent"
            Flickable {
                anchors.fill: parent
                contentHeight: itemsColumn.implicitHeight
                clip: true
                Column {
                    id: itemsColumn
                    width: parent.width
                    Repeater {
                        model: billState.items
                        Item {
                            id: itemRow
                            required property var modelData
                            required property int index
                            objectName: "billItem_" + index
                            readonly property bool checkable: !billState.requested && billState.mode === "items" && modelData.selectable
                            width: itemsColumn.width
                            height: Math.max(40, itemLine.implicitHeight + 14)
                            Rectangle { visible: itemRow.index > 0; width: parent.width; height: 1; color: Theme.border }
                            Row {
                                id: itemLine
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - itemAmount.implicitWidth - 12
                                spacing: 8
                                Rectangle {
                                    visible: itemRow.checkable
                                    width: 20; height: 20; radius: 5
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: itemRow.modelData.selected ? Theme.primary : "transparent"
                                    border.color: itemRow.modelData.selected ? Theme.primary : Theme.inkFaint
                                    PosIcon { anchors.centerIn: parent; width: 14; height: 14; name: "check"; color: "white"; visible: itemRow.modelData.selected }
                                }
                                PosText { text: itemRow.modelData.quantity + "×"; font.weight: Font.Bold; color: Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - x
                                    PosText { width: parent.width; text: itemRow.modelData.name; textFormat: Text.PlainText; elide: Text.ElideRight }
                                    PosText { objectName: "billItemDetail"; visible: itemRow.modelData.detail.length > 0; width: parent.width; text: itemRow.modelData.detail; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
                                }
                            }
                            PosText { id: itemAmount; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: itemRow.modelData.amount; font.weight: Font.Bold }
                            MouseArea { anchors.fill: parent; enabled: itemRow.checkable; onClicked: billState.toggleItem(itemRow.modelData.id) }
                        }
                    }
                }
            }
        }
        PosText {
            visible: billState.items.length === 0
            width: parent.width
            wrapMode: Text.WordWrap
            text: L10n.text("waiterBillEmptyHint", L10n.revision)
            color: Theme.inkMuted
        }

        PosText {
            objectName: "billSelected"
            visible: !billState.requested && billState.mode === "items"
            text: billState.selectedText
            color: Theme.primaryInk
            font.weight: Font.Bold
        }

        Column {
            visible: !billState.requested && billState.mode === "equal"
            width: parent.width
            spacing: 6
            PosText { text: L10n.text("waiterBillSplitParts", L10n.revision); font.weight: Font.Bold }
            Row {
                spacing: 12
                PosIconButton { objectName: "billPartsMinus"; width: 40; height: 40; icon: "remove"; background: Theme.surfaceMuted; enabled: billState.parts > 2; opacity: enabled ? 1 : 0.4; onClicked: billState.stepParts(-1) }
                PosText { objectName: "billParts"; text: String(billState.parts); font.pixelSize: 22; font.weight: Font.Black; anchors.verticalCenter: parent.verticalCenter }
                PosIconButton { objectName: "billPartsPlus"; width: 40; height: 40; icon: "add"; background: Theme.surfaceMuted; enabled: billState.parts < 20; opacity: enabled ? 1 : 0.4; onClicked: billState.stepParts(1) }
            }
            PosText { objectName: "billEqualPreview"; text: billState.equalPreview; color: Theme.primaryInk; font.weight: Font.Bold }
        }

        Column {
            visible: !billState.requested
            width: parent.width
            spacing: 4
            PosText { text: L10n.text("waiterBillSplitNote", L10n.revision); font.pixelSize: 12; font.weight: Font.Bold; color: Theme.inkMuted }
            Rectangle {
                width: parent.width
                height: 44
                radius: 12
                color: Theme.surfaceMuted
                border.color: noteField.activeFocus ? Theme.primary : Theme.border
                TextField {
                    id: noteField
                    objectName: "billNote"
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    background: null
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.ink
                    maximumLength: 120
                    placeholderText: L10n.text("waiterBillSplitNoteHint", L10n.revision)
                    placeholderTextColor: Theme.inkFaint
                    onTextEdited: billState.note = text
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6
            BillPreviewDialogTotalRow { label: L10n.text("commonSubtotal", L10n.revision); value: billState.subtotalText }
            Repeater {
                model: billState.totalsRows
                BillPreviewDialogTotalRow {
                    required property var modelData
                    objectName: "billTotalsRow"
                    label: modelData.label
                    value: modelData.value
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.border }
            BillPreviewDialogTotalRow { objectName: "billTotal"; label: L10n.text("commonTotal", L10n.revision); value: billState.totalText; strong: true }
        }
    }

    footer: Column {
        width: parent ? parent.width : 0
        spacing: 8
        PosDialogButton {
            objectName: "billPrimary"
            width: parent.width
            enabled: !billState.busy
            fill: billState.requested ? root.amber : Theme.primary
            icon: billState.requested ? "check" : (billState.mode === "full" ? "summarize" : "call_split")
            busy: billState.busy && !billState.requested
            text: billState.requested ? L10n.text("commonDone", L10n.revision)
                : billState.mode === "full" ? L10n.text("waiterRequestBill", L10n.revision)
                : L10n.text("waiterBillRequestSplit", L10n.revision)
            onClicked: billState.requested ? Overlays.closeFrom(root, true) : billState.request()
        }
        PosDialogButton {
            objectName: "billSecondary"
            width: parent.width
            enabled: !billState.busy
            kind: "outlined"
            icon: billState.requested ? "undo" : ""
            busy: billState.busy && billState.requested
            text: billState.requested ? L10n.text("waiterTableActionClearBill", L10n.revision)
                                      : L10n.text("commonClose", L10n.revision)
            onClicked: billState.requested ? billState.clear() : Overlays.dismissFrom(root)
        }
    }
}
