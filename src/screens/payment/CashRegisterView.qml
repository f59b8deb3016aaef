import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Body and footer of the cash register: amount, tip and methods on the left,
// the cash or method panel on the right (one column below 780 px).
Item {
    id: root
    property QtObject state: null
    signal confirmed()
    signal cancelled()

    readonly property bool twoColumns: width >= 780

    Item {
        id: body
        anchors.top: parent.top
        anchors.bottom: footer.top
        width: parent.width

        Flickable {
            id: leftScroll
            width: root.twoColumns ? body.width * 5 / 9 : body.width
            height: body.height
            contentHeight: leftColumn.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: leftColumn
                x: 16
                y: 16
                width: leftScroll.width - 32
                spacing: 14
                CashAmountCard { width: parent.width; state: root.state }
                CashTipSection { width: parent.width; state: root.state; visible: root.state && root.state.showTipSection }
                CashMethodGrid { width: parent.width; state: root.state }
                Rectangle { visible: !root.twoColumns; width: parent.width; height: 1; color: Theme.border }
                Loader {
                    active: !root.twoColumns
                    visible: active
                    width: parent.width
                    sourceComponent: detailComponent
                }
            }
        }
        Rectangle {
            visible: root.twoColumns
            x: leftScroll.width
            width: 1
            height: body.height
            color: Theme.border
        }
        Flickable {
            visible: root.twoColumns
            x: leftScroll.width + 1
            width: body.width - x
            height: body.height
            contentHeight: rightHolder.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Loader {
                id: rightHolder
                x: 16
                y: 16
                width: parent.width - 32
                active: root.twoColumns
                sourceComponent: detailComponent
            }
        }
    }

    Component {
        id: detailComponent
        Item {
            implicitHeight: root.state && root.state.cashSelected ? cashPanel.implicitHeight : detailPanel.implicitHeight
            CashTenderPanel { id: cashPanel; width: parent.width; visible: root.state && root.state.cashSelected; state: root.state }
            CashMethodDetail { id: detailPanel; width: parent.width; visible: root.state && !root.state.cashSelected; state: root.state }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 76
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        Row {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 10
            PosDialogButton {
                objectName: "cashCancel"
                width: (parent.width - 10) / 3
                height: 50
                kind: "outlined"
                text: L10n.text("commonCancel", L10n.revision)
                onClicked: root.cancelled()
            }
            PosPrimaryButton {
                objectName: "cashConfirm"
                width: (parent.width - 10) * 2 / 3
                height: 50
                text: root.state ? root.state.primaryLabel : ""
                icon: root.state ? root.state.primaryIcon : "check"
                color: "#16A34A"
                action: root.state && root.state.canConfirm ? function() { root.confirmed() } : null
            }
        }
    }
}
