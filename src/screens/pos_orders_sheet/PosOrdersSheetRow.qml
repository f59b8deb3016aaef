import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One order of the list in its plain form: label, status, amount, detail
// line and the actions the sheet offers for it.
Rectangle {
    id: root
    property var order: ({})
    property QtObject sheet: null
    readonly property string status: order.status !== undefined && order.status !== null ? String(order.status) : ""
    readonly property string advance: sheet ? sheet.nextAdvance(order, sheet.revision) : ""
    readonly property bool held: sheet !== null && sheet.heldTab
    readonly property bool isDraft: order.is_payment_draft === true

    component RowAction: Rectangle {
        id: action
        property string text: ""
        signal clicked()
        width: actionLabel.implicitWidth + 20
        height: visible ? 30 : 0
        radius: 8
        color: actionMouse.pressed ? Theme.alpha(Theme.primary, 0.16) : Theme.surfaceMuted
        PosText {
            id: actionLabel
            anchors.centerIn: parent
            text: action.text
            font.pixelSize: 12
            font.weight: 700
        }
        MouseArea {
            id: actionMouse
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: action.clicked()
        }
    }

    objectName: "orderRow_" + (order.id !== undefined ? order.id : order.local_uuid)
    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6
        Item {
            width: parent.width
            height: labelText.implicitHeight
            PosText {
                id: labelText
                anchors.left: parent.left
                anchors.right: amount.left
                anchors.rightMargin: 8
                text: root.sheet ? root.sheet.orderLabel(root.order) : ""
                font.weight: 800
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            PosText {
                id: amount
                anchors.right: parent.right
                text: root.sheet ? root.sheet.money(root.order.total) : ""
                font.weight: 800
                font.pixelSize: 15
            }
        }
        PosText {
            width: parent.width
            text: root.status.replace(/_/g, " ").toUpperCase()
                  + (root.order.order_number !== undefined && root.order.order_number !== null
                     ? "  ·  " + String(root.order.order_number) : "")
            font.pixelSize: 12
            font.weight: 700
            color: Theme.inkMuted
            elide: Text.ElideRight
        }
        Flow {
            width: parent.width
            spacing: 6
            RowAction {
                visible: root.held && !root.isDraft
                objectName: "resume"
                text: root.sheet && root.sheet.isOnCart(root.order, root.sheet.revision) ? L10n.text("ordersAlreadyOnCart", L10n.revision)
                      : root.sheet && root.sheet.isResuming(root.order, root.sheet.revision) ? L10n.text("commonLoading", L10n.revision)
                      : L10n.text("ordersResumeTicket", L10n.revision)
                onClicked: root.sheet.resume(root.order)
            }
            RowAction {
                visible: root.held && !root.isDraft
                objectName: "clearHeld"
                text: L10n.posText("ordersClearHeld", "Clear held", L10n.revision)
                onClicked: root.sheet.confirmClearHeld(root.order)
            }
            RowAction {
                visible: !root.held && root.status.toLowerCase() !== "cancelled" && root.order.can_collect_payment === true
                objectName: "collect"
                text: L10n.text("ordersCollect", L10n.revision, { "amount": root.sheet ? root.sheet.money(
                          root.order.amount_due !== undefined ? root.order.amount_due : root.order.total) : "" })
                onClicked: root.sheet.collectPayment(root.order)
            }
            RowAction {
                visible: root.advance.length > 0
                objectName: "advance"
                text: root.sheet ? root.sheet.advanceLabel(root.advance) : ""
                onClicked: root.sheet.setStatus(root.order, root.advance)
            }
            RowAction {
                visible: !root.held && root.status.toLowerCase() !== "cancelled"
                objectName: "printKot"
                text: L10n.text("ordersPrintKot", L10n.revision)
                onClicked: root.sheet.printKot(root.order)
            }
            RowAction {
                visible: root.status.toLowerCase() !== "cancelled"
                objectName: "printReceipt"
                text: L10n.text("ordersPrintReceipt", L10n.revision)
                onClicked: root.sheet.printOrder(root.order)
            }
            RowAction {
                visible: !root.held && root.status.toLowerCase() !== "cancelled"
                         && Array.isArray(root.order.next_statuses) && root.order.next_statuses.indexOf("cancelled") >= 0
                objectName: "cancel"
                text: L10n.text("commonCancel", L10n.revision)
                onClicked: root.sheet.confirmCancel(root.order)
            }
            RowAction {
                objectName: "details"
                text: L10n.posText("ordersViewDetails", "View order details", L10n.revision)
                onClicked: root.sheet.openOrderDetails(root.order)
            }
        }
    }
}
