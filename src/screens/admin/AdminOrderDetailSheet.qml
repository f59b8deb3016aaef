import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The back office's order detail panel. Every rule lives in AdminOrderDetailState.
AdminPanelFrame {
    id: root
    objectName: "adminOrderDetail"
    property QtObject state: null
    readonly property bool busy: state ? state.busy : false

    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.start() })

    Item {
        anchors.fill: parent

        // Header.
        Item {
            id: header
            width: parent.width
            height: 60
            PosIcon { x: 18; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: "receipt"; color: Theme.primary }
            PosText {
                x: 50
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("adminOrderDetail", L10n.revision)
                font.pixelSize: 17
                font.weight: Font.ExtraBold
            }
            PosIconButton {
                objectName: "closeDetail"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                icon: "close"
                onClicked: Overlays.dismissFrom(root)
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
        }

        PosSpinner {
            objectName: "detailSpinner"
            visible: root.state !== null && root.state.loading
            anchors.centerIn: parent
            width: 32
            height: 32
            color: Theme.primary
        }
        AdminErrorPane {
            objectName: "detailErrorPane"
            visible: root.state !== null && root.state.showError
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            message: root.state ? root.state.errorText : ""
            onRetry: root.state.retry()
        }

        Flickable {
            id: scroller
            objectName: "detailBody"
            visible: root.state !== null && root.state.showOrder
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: body.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                x: 16
                y: 16
                width: scroller.width - 32
                spacing: 14

                // Number, token and amount.
                Item {
                    width: parent.width
                    height: Math.max(numberColumn.implicitHeight, headerTotal.implicitHeight)
                    Column {
                        id: numberColumn
                        width: parent.width - headerTotal.implicitWidth - 12
                        PosText {
                            objectName: "detailNumber"
                            width: parent.width
                            text: root.state ? root.state.numberTitle : ""
                            font.pixelSize: 24
                            font.weight: Font.Black
                            elide: Text.ElideRight
                        }
                        PosText {
                            visible: text.length > 0
                            text: root.state ? root.state.tokenLine : ""
                            color: Theme.inkMuted
                            font.weight: Font.Bold
                        }
                    }
                    PosText {
                        id: headerTotal
                        objectName: "detailHeaderTotal"
                        anchors.right: parent.right
                        text: root.state ? root.state.headerTotal : ""
                        font.pixelSize: 22
                        font.weight: Font.Black
                    }
                }

                // Meta rows.
                Rectangle {
                    visible: root.state !== null && root.state.metaRows.length > 0
                    width: parent.width
                    height: visible ? metaColumn.implicitHeight + 20 : 0
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.border
                    Column {
                        id: metaColumn
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 6
                        Repeater {
                            model: root.state ? root.state.metaRows : []
                            delegate: Row {
                                required property var modelData
                                width: metaColumn.width
                                PosText { width: 88; text: modelData.label; color: Theme.inkMuted; font.pixelSize: 13 }
                                PosText { width: parent.width - 88; text: modelData.value; font.pixelSize: 13; font.weight: Font.DemiBold; wrapMode: Text.Wrap }
                            }
                        }
                    }
                }

                AdminOrderWorkflow {
                    objectName: "workflow"
                    width: parent.width
                    flow: root.state ? root.state.workflow : ({ kind: "progress", steps: [] })
                    busy: root.busy
                    compact: root.state ? root.state.compactStepper(width) : false
                    accent: Theme.primary
                    onMove: function(target) { root.state.setStatus(target) }
                    onCancelRequested: root.state.cancelOrder()
                    onReopenRequested: root.state.reopenOrder()
                }

                // Status history.
                Rectangle {
                    visible: root.state !== null && root.state.statusHistory.length > 0
                    width: parent.width
                    height: visible ? historyColumn.implicitHeight + 28 : 0
                    radius: 14
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    Column {
                        id: historyColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 10
                        PosText { text: L10n.text("adminStatusHistory", L10n.revision); font.pixelSize: 15; font.weight: Font.ExtraBold }
                        StatusChangeTimeline {
                            objectName: "statusTimeline"
                            width: parent.width
                            rows: root.state ? root.state.statusHistory : []
                            accent: Theme.inkFor("#7C3AED", Theme.dark)
                        }
                    }
                }

                // Printing.
                Row {
                    objectName: "printRow"
                    visible: root.state !== null && root.state.showPrintRow
                    width: parent.width
                    spacing: 10
                    PosDialogButton {
                        objectName: "printReceipt"
                        width: (parent.width - 10) / 2
                        kind: "outlined"
                        icon: "receipt"
                        text: L10n.text("ordersPrintReceipt", L10n.revision)
                        enabled: !root.busy
                        onClicked: root.state.printReceipt()
                    }
                    PosDialogButton {
                        objectName: "printKot"
                        width: (parent.width - 10) / 2
                        kind: "outlined"
                        icon: "print"
                        text: L10n.text("ordersPrintKot", L10n.revision)
                        enabled: !root.busy
                        onClicked: root.state.printKot()
                    }
                }

                // Payment status.
                Rectangle {
                    objectName: "paymentStatusCard"
                    width: parent.width
                    height: paymentColumn.implicitHeight + 28
                    radius: 14
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.border
                    Column {
                        id: paymentColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 10
                        PosText { text: L10n.text("adminPaymentStatus", L10n.revision); font.pixelSize: 15; font.weight: Font.ExtraBold }
                        ComboBox {
                            id: paymentBox
                            objectName: "paymentDropDown"
                            visible: root.state !== null && root.state.canManage
                            width: parent.width
                            model: root.state ? root.state.paymentOptions : []
                            textRole: "label"
                            valueRole: "value"
                            enabled: !root.busy
                            currentIndex: root.state ? root.state.paymentIndex : -1
                            onActivated: function(index) { root.state.changePaymentStatus(valueAt(index)) }
                            // Translated labels come from the server's catalogue: plain text.
                            delegate: PosComboItem {
                                required property var modelData
                                required property int index
                                box: paymentBox
                                choice: index
                                text: modelData.label
                            }
                        }
                        AdminChip {
                            visible: root.state !== null && !root.state.canManage
                            look: AdminKit.paymentChip(root.state ? root.state.paymentStatus : "")
                        }
                        PosText {
                            visible: text.length > 0
                            text: root.state ? root.state.methodLine : ""
                            color: Theme.inkMuted
                            font.pixelSize: 13
                        }
                        Rectangle {
                            visible: root.state !== null && root.state.canCheckPayment
                            width: parent.width
                            height: visible ? checkColumn.implicitHeight + 24 : 0
                            radius: 10
                            color: Theme.surfaceMuted
                            Column {
                                id: checkColumn
                                x: 12
                                y: 12
                                width: parent.width - 24
                                spacing: 8
                                PosText {
                                    width: parent.width
                                    text: L10n.text("adminCheckPaymentHelp", L10n.revision)
                                    color: Theme.inkMuted
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                }
                                PosDialogButton {
                                    objectName: "checkPayment"
                                    width: parent.width
                                    kind: "outlined"
                                    icon: "sync"
                                    busy: root.busy
                                    text: L10n.text("adminCheckLatestPayment", L10n.revision)
                                    enabled: !root.busy
                                    onClicked: root.state.checkPayment()
                                }
                            }
                        }
                    }
                }

                AdminPaymentHistory {
                    objectName: "paymentHistory"
                    width: parent.width
                    log: root.state ? root.state.paymentHistory : ({ rows: [], statusChanges: [] })
                    accent: Theme.primary
                }

                // Items and total.
                PosText { text: L10n.text("adminItems", L10n.revision); font.pixelSize: 15; font.weight: Font.ExtraBold }
                Column {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: root.state ? root.state.items : []
                        delegate: Rectangle {
                            required property var modelData
                            width: parent.width
                            height: itemColumn.implicitHeight + 16
                            radius: 10
                            color: Theme.surfaceMuted
                            Column {
                                id: itemColumn
                                x: 12
                                y: 8
                                width: parent.width - 24 - itemAmount.implicitWidth - 8
                                PosText { width: parent.width; text: modelData.title; font.weight: Font.DemiBold; wrapMode: Text.Wrap }
                                PosText { visible: text.length > 0; width: parent.width; text: modelData.notes; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.Wrap }
                            }
                            PosText {
                                id: itemAmount
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                y: 8
                                text: modelData.amount
                                font.weight: Font.Bold
                            }
                        }
                    }
                    Rectangle {
                        objectName: "noItems"
                        visible: root.state !== null && root.state.items.length === 0
                        width: parent.width
                        height: visible ? 44 : 0
                        radius: 10
                        color: Theme.surfaceMuted
                        PosText {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.text("adminNoOrderItems", L10n.revision)
                            color: Theme.inkMuted
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: 32
                    PosText { anchors.verticalCenter: parent.verticalCenter; text: L10n.text("adminTotal", L10n.revision); font.pixelSize: 16; font.weight: Font.ExtraBold }
                    PosText {
                        objectName: "detailTotal"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.state ? root.state.totalText : ""
                        font.pixelSize: 16
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }
    }
}
