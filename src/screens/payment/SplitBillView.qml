import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Split payments against a server order: summary and amount on the left,
// methods and the cash panel on the right (stacked below 780 px).
Item {
    id: root
    property QtObject state: null
    signal paidClose()
    signal balanceClose()
    signal qrClose()
    readonly property bool twoColumns: width >= 780

    Connections {
        target: root.state
        function onCloseWithPaid() { root.paidClose() }
        function onCloseWithQr() { root.qrClose() }
    }

    PosSpinner {
        visible: root.state && root.state.loading && !root.state.hasLoadError
        anchors.centerIn: parent
        width: 32
        height: 32
        color: Theme.primary
    }
    PosEmptyState {
        visible: root.state && root.state.hasLoadError
        anchors.fill: parent
        icon: "error_outline"
        title: L10n.text("splitBillLoadFailed", L10n.revision)
        message: root.state ? root.state.loadError : ""
        accent: "#DC2626"
        availableHeight: height
        action: Component {
            PosDialogButton {
                objectName: "splitRetry"
                width: 140
                height: 40
                kind: "text"
                text: L10n.text("commonRetry", L10n.revision)
                onClicked: root.state.load()
            }
        }
    }

    Item {
        id: ready
        visible: root.state && !root.state.loading && !root.state.hasLoadError
        anchors.fill: parent

        Item {
            id: body
            anchors.top: parent.top
            anchors.bottom: footer.top
            width: parent.width
            Flickable {
                id: leftScroll
                width: root.twoColumns ? body.width * 5 / 9 : body.width
                height: body.height
                contentHeight: left.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: left
                    x: 16
                    y: 16
                    width: leftScroll.width - 32
                    spacing: 14
                    SplitSummary { width: parent.width; state: root.state }
                    Rectangle { visible: !root.twoColumns; width: parent.width; height: 1; color: Theme.border }
                    Loader { active: !root.twoColumns; visible: active; width: parent.width; sourceComponent: methodsComponent }
                }
            }
            Rectangle { visible: root.twoColumns; x: leftScroll.width; width: 1; height: body.height; color: Theme.border }
            Flickable {
                visible: root.twoColumns
                x: leftScroll.width + 1
                width: body.width - x
                height: body.height
                contentHeight: rightLoader.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Loader { id: rightLoader; x: 16; y: 16; width: parent.width - 32; active: root.twoColumns; sourceComponent: methodsComponent }
            }
        }

        Component {
            id: methodsComponent
            SplitMethodPanel { state: root.state; sideBySide: root.twoColumns }
        }

        Item {
            id: footer
            // On a phone the record button takes the whole row, so "Record Card by QR payment" reads whole.
            readonly property bool stacked: width < 560 && root.state && !root.state.paid
            anchors.bottom: parent.bottom
            width: parent.width
            height: stacked ? 128 : 76
            Rectangle { width: parent.width; height: 1; color: Theme.border }
            Grid {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                columns: footer.stacked ? 1 : 2
                spacing: 10
                PosDialogButton {
                    objectName: "splitCancel"
                    width: footer.stacked || (root.state && root.state.paid) ? parent.width : (parent.width - 10) / 3
                    height: 50
                    kind: "outlined"
                    enabled: root.state && !root.state.submitting
                    opacity: enabled ? 1 : 0.5
                    text: L10n.text("commonCancel", L10n.revision)
                    onClicked: root.state.cancelResult() ? root.paidClose() : root.balanceClose()
                }
                PosPrimaryButton {
                    objectName: "splitRecord"
                    visible: root.state && !root.state.paid
                    width: footer.stacked ? parent.width : (parent.width - 10) * 2 / 3
                    height: 50
                    text: root.state ? root.state.primaryLabel : ""
                    icon: root.state ? root.state.primaryIcon : "check"
                    color: "#16A34A"
                    busy: root.state && root.state.submitting
                    action: root.state && root.state.primaryEnabled ? function() { root.state.recordPayment() } : null
                }
            }
        }
    }
}
