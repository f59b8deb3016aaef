import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The orders section of the back office. Every rule lives in AdminOrdersState.
Item {
    id: root
    objectName: "adminOrdersScreen"
    property QtObject state: null
    readonly property bool busy: state ? state.loading : false

    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.start() })

    Column {
        id: top
        width: parent.width

        // Search and refresh.
        Item {
            width: parent.width
            height: 68
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
            Item {
                x: 14
                width: parent.width - 28 - 58
                height: 46
                anchors.verticalCenter: parent.verticalCenter
                PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; borderWidth: 1; borderColor: Theme.border }
                PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "search"; color: Theme.inkMuted }
                TextField {
                    id: search
                    objectName: "orderSearch"
                    x: 36
                    width: parent.width - 36 - (clearButton.visible ? 36 : 4)
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: L10n.text("adminOrdersSearch", L10n.revision)
                    placeholderTextColor: Theme.inkMuted
                    background: null
                    text: root.state ? root.state.searchText : ""
                    onTextEdited: root.state.setSearchText(text)
                    onAccepted: root.state.submitSearch()
                }
                PosIconButton {
                    id: clearButton
                    objectName: "clearSearch"
                    visible: root.state !== null && root.state.searchText.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    icon: "close"
                    tooltip: L10n.text("commonClear", L10n.revision)
                    onClicked: root.state.clearSearch()
                }
            }
            PosIconButton {
                objectName: "refreshOrders"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 46
                height: 46
                icon: "refresh"
                iconSize: root.busy ? 0 : 20
                tooltip: L10n.text("commonRefresh", L10n.revision)
                background: Theme.softBackground(Theme.primary, Theme.dark)
                color: Theme.softForeground(Theme.primary, Theme.dark)
                enabled: !root.busy
                onClicked: root.state.refresh()
                PosSpinner {
                    visible: root.busy
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    color: Theme.primary
                }
            }
        }

        // Period and payment.
        Flickable {
            width: parent.width
            height: 48
            contentWidth: periodRow.width + 28
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: periodRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: root.state ? root.state.periodChips : []
                    delegate: AdminOrderFilterChip {
                        required property var modelData
                        objectName: "period_" + modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onTapped: root.state.choosePeriod(modelData.key)
                    }
                }
                Rectangle { width: 1; height: 22; anchors.verticalCenter: parent.verticalCenter; color: Theme.border }
                Repeater {
                    model: root.state ? root.state.paymentChips : []
                    delegate: AdminOrderFilterChip {
                        required property var modelData
                        objectName: "payment_" + modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onTapped: root.state.choosePayment(modelData.key)
                    }
                }
            }
        }

        // Status.
        Flickable {
            width: parent.width
            height: 44
            contentWidth: statusRow.width + 28
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: statusRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: root.state ? root.state.statusChips : []
                    delegate: AdminOrderFilterChip {
                        required property var modelData
                        objectName: "status_" + (modelData.key.length > 0 ? modelData.key : "all")
                        text: modelData.label
                        selected: modelData.selected
                        onTapped: root.state.chooseStatus(modelData.key)
                    }
                }
            }
        }

        // Delivery partners.
        Item {
            objectName: "partnerRow"
            visible: root.state !== null && root.state.partnerChips.length > 0
            width: parent.width
            height: visible ? 48 : 0
            PosText {
                id: partnersCaption
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("ordersFilterPartners", L10n.revision)
                color: Theme.inkMuted
                font.pixelSize: 12
                font.weight: Font.Bold
            }
            Flickable {
                x: partnersCaption.x + partnersCaption.width + 10
                width: parent.width - x
                height: parent.height
                contentWidth: partnerRow.width + 14
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: partnerRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Repeater {
                        model: root.state ? root.state.partnerChips : []
                        delegate: AdminOrderFilterChip {
                            required property var modelData
                            objectName: "partner_" + modelData.key
                            partner: true
                            text: modelData.label
                            selected: modelData.selected
                            accent: Theme.dark ? modelData.colourDark : modelData.colourLight
                            logo: modelData.logo
                            letter: modelData.letter
                            onTapped: root.state.togglePartner(modelData.key)
                        }
                    }
                }
            }
        }

        // Summary.
        Item {
            visible: root.state !== null && root.state.hasPage
            width: parent.width
            height: visible ? 30 : 0
            PosText {
                objectName: "ordersSummary"
                x: 14
                width: parent.width - 28 - refreshed.implicitWidth - 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.state ? root.state.summary : ""
                color: Theme.inkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            PosText {
                id: refreshed
                objectName: "autoRefresh"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: root.state ? root.state.autoRefreshText : ""
                color: Theme.inkMuted
                font.pixelSize: 12
            }
        }

        AdminInlineError {
            objectName: "ordersInlineError"
            visible: root.state !== null && root.state.error.length > 0
            width: parent.width
            message: root.state ? root.state.error : ""
            onDismissed: root.state.clearError()
        }
    }

    Item {
        id: body
        anchors.top: top.bottom
        anchors.bottom: pager.top
        width: parent.width

        PosSpinner {
            objectName: "ordersSpinner"
            visible: root.state !== null && root.state.showSpinner
            anchors.centerIn: parent
            width: 32
            height: 32
            color: Theme.primary
        }
        AdminEmptyPane {
            objectName: "ordersEmptyPane"
            visible: root.state !== null && root.state.showEmpty
            anchors.fill: parent
            icon: "receipt"
            title: L10n.text("adminOrdersEmpty", L10n.revision)
            message: L10n.text("adminOrdersEmptyHint", L10n.revision)
            onDragEnded: if (contentY < -60) root.state.refresh()
        }
        PosRowHold { id: listHold; rows: list.model; view: list }
        ListView {
            id: list
            objectName: "orderCards"
            visible: root.state !== null && !root.state.showSpinner && !root.state.showEmpty
            anchors.fill: parent
            anchors.margins: 14
            clip: true
            spacing: 10
            model: root.state ? root.state.cardModel : null
            boundsBehavior: Flickable.DragOverBounds
            onDragEnded: if (contentY < -60) root.state.refresh()
            delegate: AdminOrderCard {
                required property var row
                // Gone from the page, kept in its place until the list rests.
                required property bool leaving
                enabled: !leaving
                opacity: leaving ? 0.45 : 1
                objectName: "orderCard_" + row.id
                width: list.width
                card: row
                onTapped: root.state.openOrder(row.id)
            }
        }
        PosNewAbovePill { hold: listHold; view: list }
    }

    Item {
        id: pager
        objectName: "ordersPager"
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.state !== null && root.state.showPager
        height: visible ? 56 : 0
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        PosIconButton {
            objectName: "previousPage"
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            icon: "chevron_left"
            enabled: root.state !== null && root.state.canPrevious
            opacity: enabled ? 1 : 0.4
            onClicked: root.state.previousPage()
        }
        PosText {
            objectName: "pageLabel"
            anchors.centerIn: parent
            text: root.state ? root.state.pageLabel : ""
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        PosIconButton {
            objectName: "nextPage"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            icon: "chevron_right"
            enabled: root.state !== null && root.state.canNext
            opacity: enabled ? 1 : 0.4
            onClicked: root.state.nextPage()
        }
    }
}
