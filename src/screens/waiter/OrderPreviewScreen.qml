import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/cart"

// The round under review before it goes to the kitchen: answers
// "sentToKitchen", "saveOrder", "cancelOrder" or "editOrder".
Rectangle {
    id: root
    objectName: "orderPreviewScreen"
    property var preview: ({})
    signal answered(string result)
    color: Theme.canvas

    // System back.
    focus: true
    Keys.onBackPressed: root.answered("")
    Keys.onEscapePressed: root.answered("")

    Item {
        id: bar
        width: parent.width
        height: 56
        PosText { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "Review order"; font.pixelSize: 20; font.weight: Font.ExtraBold }
        PosIconButton {
            objectName: "previewClose"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40; height: 40
            icon: "close"
            color: Theme.ink
            tooltip: "Close"
            onClicked: root.answered("editOrder")
        }
    }

    readonly property real columnWidth: Window.width >= 900 ? Math.min(720, width) : width

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        x: (root.width - root.columnWidth) / 2
        width: root.columnWidth
        contentHeight: list.height + 16
        clip: true
        Column {
            id: list
            x: 16
            width: parent.width - 32
            spacing: 10
            Rectangle {
                width: parent.width
                height: Math.max(ticketColumn.implicitHeight, 40) + 24
                radius: 14
                color: Theme.surface
                border.color: Theme.border
                Rectangle {
                    id: ticketIcon
                    x: 12; y: 12
                    width: 40; height: 40; radius: 12
                    color: Theme.softBackground(Theme.primary, Theme.dark)
                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "receipt"; color: Theme.softForeground(Theme.primary, Theme.dark) }
                }
                Column {
                    id: ticketColumn
                    x: 64; y: 12
                    width: parent.width - 76
                    PosText { objectName: "previewHeading"; width: parent.width; text: root.preview.heading || ""; textFormat: Text.PlainText; font.pixelSize: 16; font.weight: Font.ExtraBold; wrapMode: Text.WordWrap }
                    PosText { visible: (root.preview.notes || "").length > 0; width: parent.width; text: root.preview.notes || ""; textFormat: Text.PlainText; color: Theme.inkMuted; wrapMode: Text.WordWrap }
                }
            }
            Repeater {
                model: root.preview.items || []
                Rectangle {
                    required property var modelData
                    width: list.width
                    height: Math.max(itemColumn.implicitHeight, 26) + 20
                    radius: 12
                    color: Theme.surface
                    border.color: Theme.border
                    Rectangle {
                        id: qty
                        x: 10; y: 10
                        width: Math.max(34, qtyText.implicitWidth + 12); height: 26; radius: 8
                        color: Theme.softBackground(Theme.primary, Theme.dark)
                        PosText { id: qtyText; anchors.centerIn: parent; text: modelData.quantity; font.weight: Font.ExtraBold; color: Theme.softForeground(Theme.primary, Theme.dark) }
                    }
                    Column {
                        id: itemColumn
                        anchors.left: qty.right
                        anchors.leftMargin: 10
                        anchors.right: amount.left
                        anchors.rightMargin: 10
                        y: 10
                        PosText { width: parent.width; text: modelData.name; textFormat: Text.PlainText; font.weight: Font.Bold; wrapMode: Text.WordWrap }
                        PosText { visible: modelData.modifiers.length > 0; width: parent.width; text: modelData.modifiers; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
                        PosText { visible: modelData.notes.length > 0; width: parent.width; text: modelData.notes; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.inkMuted; font.italic: true; wrapMode: Text.WordWrap }
                    }
                    PosText { id: amount; anchors.right: parent.right; anchors.rightMargin: 12; y: 12; text: modelData.amount; font.weight: Font.ExtraBold }
                }
            }
            Rectangle {
                width: parent.width
                height: totals.implicitHeight + 24
                radius: 14
                color: Theme.softBackground(Theme.primary, Theme.dark)
                Column {
                    id: totals
                    x: 14; y: 12
                    width: parent.width - 28
                    spacing: 6
                    CartTotalsRows { objectName: "previewTotals"; width: parent.width; rows: root.preview.totals || [] }
                    Rectangle { width: parent.width; height: 1; color: Theme.border }
                    Item { width: parent.width; height: 28
                        PosText { objectName: "previewTotalLabel"; text: root.preview.totalLabel || L10n.text("commonTotal", L10n.revision); textFormat: Text.PlainText; font.pixelSize: 18; font.weight: Font.ExtraBold }
                        PosText { objectName: "previewTotal"; anchors.right: parent.right; text: root.preview.total || ""; font.pixelSize: 20; font.weight: Font.Black } }
                }
            }
        }
    }

    Column {
        id: footer
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: (root.width - root.columnWidth) / 2 + 16
        width: root.columnWidth - 32
        spacing: 8
        PosPrimaryButton {
            objectName: "previewSend"
            width: parent.width
            expand: true
            icon: "soup_kitchen"
            text: L10n.text("waiterSendToKitchen", L10n.revision)
            action: function() { root.answered("sentToKitchen") }
        }
        Rectangle {
            objectName: "previewHold"
            width: parent.width
            height: 50
            radius: 14
            color: Theme.softBackground("#D97706", Theme.dark)
            border.color: Theme.softForeground("#D97706", Theme.dark)
            border.width: 1.4
            Row {
                anchors.centerIn: parent
                spacing: 6
                PosIcon { width: 20; height: 20; name: "pause"; color: Theme.softForeground("#D97706", Theme.dark); anchors.verticalCenter: parent.verticalCenter }
                PosText { text: L10n.text("cartHold", L10n.revision); font.weight: Font.ExtraBold; color: Theme.softForeground("#D97706", Theme.dark) }
            }
            MouseArea { anchors.fill: parent; onClicked: root.answered("saveOrder") }
        }
        PosDialogButton {
            objectName: "previewClear"
            width: parent.width
            kind: "text"
            textColor: Theme.inkFor("#DC2626", Theme.dark)
            text: L10n.text("cartClear", L10n.revision)
            onClicked: Dialogs.confirm({ "title": L10n.text("cartClearTitle", L10n.revision),
                                         "message": L10n.text("cartClearMessage", L10n.revision),
                                         "confirmLabel": L10n.text("cartClear", L10n.revision),
                                         "destructive": true },
                                       function(yes) { if (yes && root) root.answered("cancelOrder") })
        }
    }
}
