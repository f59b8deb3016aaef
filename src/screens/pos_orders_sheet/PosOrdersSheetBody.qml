import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The sheet's body, top to bottom: header, tabs, the held hint or the filter
// pills with the search field, the list area and the paging bar.
Item {
    id: root
    objectName: "ordersSheetBody"
    property QtObject state: null
    readonly property bool ready: state !== null
    readonly property bool compact: ready && state.embedded

    // --- Header ---------------------------------------------------------
    Item {
        id: header
        objectName: "ordersHeader"
        visible: root.ready && !root.state.embedded
        width: parent.width
        height: visible ? 72 : 0

        Rectangle {
            id: tile
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            radius: 12
            color: root.ready ? Theme.softBackground(root.state.headerColor, Theme.dark) : "transparent"
            PosIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: root.ready ? root.state.headerIcon : "receipt"
                color: root.ready ? Theme.softForeground(root.state.headerColor, Theme.dark) : Theme.ink
            }
        }
        Column {
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: refreshButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PosText {
                objectName: "ordersTitle"
                width: parent.width
                text: root.ready ? root.state.title : ""
                font.pixelSize: Theme.titleLarge.size
                font.weight: 800
                elide: Text.ElideRight
            }
            PosText {
                objectName: "ordersSubtitle"
                width: parent.width
                text: root.ready ? root.state.subtitle : ""
                font.pixelSize: 13
                color: Theme.inkMuted
                elide: Text.ElideRight
            }
        }
        Item {
            id: refreshButton
            anchors.right: closeButton.left
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            PosIconButton {
                objectName: "ordersRefresh"
                anchors.fill: parent
                visible: !(root.ready && root.state.loading)
                icon: "refresh"
                color: Theme.ink
                tooltip: L10n.text("commonRefresh", L10n.revision)
                onClicked: root.state.refresh()
            }
            PosSpinner {
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: root.ready && root.state.loading
                color: Theme.inkMuted
            }
        }
        PosIconButton {
            id: closeButton
            objectName: "ordersClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            icon: "close"
            color: Theme.ink
            tooltip: L10n.text("commonClose", L10n.revision)
            onClicked: root.state.close()
        }
    }

    // --- Tabs -----------------------------------------------------------
    Rectangle {
        id: tabs
        objectName: "ordersTabs"
        anchors.top: header.bottom
        anchors.topMargin: root.compact ? 8 : 0
        x: 16
        width: parent.width - 32
        height: 46
        radius: 14
        color: Theme.surfaceMuted
        readonly property var options: root.ready ? root.state.tabs : []

        Rectangle {
            id: selection
            readonly property int index: {
                for (let i = 0; i < tabs.options.length; ++i)
                    if (root.ready && tabs.options[i].id === root.state.tab)
                        return i
                return 0
            }
            y: 4
            height: parent.height - 8
            width: tabs.options.length > 0 ? (parent.width - 8) / tabs.options.length : 0
            x: 4 + index * width
            radius: 11
            color: Theme.surface
            Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
        Row {
            x: 4
            y: 4
            Repeater {
                model: tabs.options
                delegate: Item {
                    id: tabCell
                    required property var modelData
                    readonly property bool selected: root.ready && modelData.id === root.state.tab
                    objectName: "tab_" + modelData.id
                    width: (tabs.width - 8) / Math.max(1, tabs.options.length)
                    height: tabs.height - 8
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        PosIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            name: tabCell.modelData.icon
                            color: tabCell.selected ? Theme.primary : Theme.inkMuted
                        }
                        PosText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tabCell.modelData.label
                            font.pixelSize: 13
                            font.weight: 700
                            color: tabCell.selected ? Theme.ink : Theme.inkMuted
                        }
                        Rectangle {
                            visible: tabCell.modelData.badge !== undefined && tabCell.modelData.badge !== null
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(18, badgeText.implicitWidth + 10)
                            height: 18
                            radius: 9
                            color: Theme.fillFor(tabCell.modelData.badgeColor ? tabCell.modelData.badgeColor : Theme.primary)
                            PosText {
                                id: badgeText
                                objectName: "tabBadge_" + tabCell.modelData.id
                                anchors.centerIn: parent
                                text: tabCell.modelData.badge !== undefined && tabCell.modelData.badge !== null
                                      ? String(tabCell.modelData.badge) : ""
                                font.pixelSize: 11
                                font.weight: 800
                                color: "white"
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.state.selectTab(tabCell.modelData.id)
                    }
                }
            }
        }
    }

    // --- Held hint, or pills and search ------------------------------------
    Item {
        id: tools
        anchors.top: tabs.bottom
        anchors.topMargin: 10
        width: parent.width
        height: root.ready && root.state.heldTab ? heldHint.height : pills.height + 8 + search.height

        Rectangle {
            id: heldHint
            objectName: "heldHint"
            visible: root.ready && root.state.heldTab
            x: 16
            width: parent.width - 32
            height: hintText.implicitHeight + 20
            radius: 12
            color: Theme.softBackground("#D97706", Theme.dark)
            PosIcon {
                id: hintIcon
                x: 12
                y: 11
                width: 18
                height: 18
                name: "info_outline"
                color: Theme.softForeground("#D97706", Theme.dark)
            }
            PosText {
                id: hintText
                anchors.left: hintIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 10
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.softForeground("#D97706", Theme.dark)
                text: L10n.text("ordersHeldHint", L10n.revision)
            }
        }

        Flickable {
            id: pills
            objectName: "ordersPills"
            visible: root.ready && !root.state.heldTab
            x: 16
            width: parent.width - 32
            height: 36
            contentWidth: pillRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: pillRow
                spacing: 8
                Repeater {
                    model: root.ready ? root.state.pills : []
                    delegate: Rectangle {
                        id: pill
                        required property var modelData
                        readonly property bool selected: root.ready && root.state.selectedPill === modelData.id
                        readonly property var chip: modelData.neutral === true && !selected
                                                    ? { background: Theme.surface, border: Theme.border, foreground: Theme.ink }
                                                    : Theme.tintedChip(modelData.color, selected)
                        objectName: "pill_" + modelData.id
                        height: 34
                        width: pillContent.implicitWidth + 26
                        radius: height / 2
                        color: chip.background
                        border.width: 1
                        border.color: chip.border
                        Behavior on color { ColorAnimation { duration: 160 } }
                        Row {
                            id: pillContent
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 6
                                height: 6
                                radius: 3
                                color: pill.chip.foreground
                            }
                            PosText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: pill.modelData.label
                                font.pixelSize: 13
                                font.weight: 700
                                color: pill.chip.foreground
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.state.selectPill(pill.modelData.id)
                        }
                    }
                }
            }
        }

        Rectangle {
            id: search
            objectName: "ordersSearch"
            visible: root.ready && !root.state.heldTab
            anchors.top: pills.bottom
            anchors.topMargin: 8
            x: 16
            width: parent.width - 32
            height: 44
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: searchInput.activeFocus ? Theme.primary : Theme.border
            PosIcon {
                id: searchIcon
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: "search"
                color: Theme.inkMuted
            }
            TextInput {
                id: searchInput
                objectName: "ordersSearchInput"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: searchGo.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.ink
                clip: true
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                text: root.ready ? root.state.searchText : ""
                onTextEdited: root.state.searchText = text
                onAccepted: root.state.submitSearch()
                PosText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: searchInput.text.length === 0
                    text: L10n.text("ordersSearchHint", L10n.revision)
                    color: Theme.inkFaint
                }
            }
            PosIconButton {
                id: searchGo
                objectName: "ordersSearchGo"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                icon: "arrow_forward"
                color: Theme.primary
                tooltip: L10n.text("commonSearch", L10n.revision)
                onClicked: root.state.submitSearch()
            }
        }
    }

    // --- List area ------------------------------------------------------
    Item {
        id: content
        objectName: "ordersContent"
        anchors.top: tools.bottom
        anchors.topMargin: 10
        anchors.bottom: paging.top
        width: parent.width
        clip: true
        readonly property string mode: !root.ready ? "" : root.state.loading ? "loading"
                                       : root.state.hasError ? "error"
                                       : root.state.rowModel.count === 0 ? "empty" : "list"

        PosSpinner {
            objectName: "ordersLoading"
            anchors.centerIn: parent
            visible: content.mode === "loading"
            width: 32
            height: 32
            strokeWidth: 3
            color: Theme.primary
        }

        Column {
            objectName: "ordersErrorPane"
            visible: content.mode === "error"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            spacing: 10
            PosIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                name: "cloud_off"
                color: "#EF5350"
            }
            PosText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: L10n.text("ordersCouldNotLoad", L10n.revision)
                font.pixelSize: Theme.titleMedium.size
                font.weight: 800
            }
            PosText {
                objectName: "ordersErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.ready ? root.state.error : ""
                color: Theme.inkFor("#DC2626", Theme.dark)
            }
            PosPrimaryButton {
                objectName: "ordersTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 180
                icon: "refresh"
                text: L10n.text("commonTryAgain", L10n.revision)
                action: function() { root.state.refresh() }
            }
        }

        PosEmptyState {
            objectName: "ordersEmpty"
            visible: content.mode === "empty"
            anchors.centerIn: parent
            width: parent.width
            availableHeight: parent.height
            icon: root.ready ? root.state.emptyIcon : "receipt"
            title: root.ready ? root.state.emptyTitle : ""
            message: root.ready ? root.state.emptySubtitle : ""
            accent: root.ready ? root.state.emptyAccent : Theme.primary
        }

        PosRowHold { id: listHold; rows: list.model; view: list }

        ListView {
            id: list
            objectName: "ordersList"
            visible: content.mode === "list"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            // The last card ends clear of the frame's rounded bottom edge.
            bottomMargin: 16
            spacing: 10
            model: root.ready ? root.state.rowModel : null
            boundsBehavior: Flickable.StopAtBounds
            delegate: PosOrderCard {
                id: card
                required order
                // Gone from the list, kept in its place until the list rests.
                required property bool leaving
                enabled: !leaving
                opacity: leaving ? 0.45 : 1
                readonly property bool draft: order.is_payment_draft === true
                width: list.width
                held: root.state.heldTab
                isOnCart: root.state.isOnCart(order, root.state.revision)
                resuming: root.state.isResuming(order, root.state.revision)
                nextStatus: root.state.nextAdvance(order, root.state.revision)
                nextStatusLabel: nextStatus.length > 0 ? root.state.advanceLabel(nextStatus) : ""
                currency: root.state.currency
                compact: root.state.embedded
                resumeEnabled: root.state.heldTab && !draft
                clearHeldEnabled: root.state.heldTab && !draft
                onResumeRequested: root.state.resume(card.order)
                onClearHeldRequested: root.state.confirmClearHeld(card.order)
                onStatusRequested: (status) => root.state.setStatus(card.order, status)
                onCancelRequested: root.state.confirmCancel(card.order)
                onCollectRequested: root.state.collectPayment(card.order)
                onPrintReceiptRequested: root.state.printOrder(card.order)
                onPrintKotRequested: root.state.printKot(card.order)
                onDetailsRequested: root.state.openOrderDetails(card.order)
            }
        }

        PosNewAbovePill { objectName: "ordersNewAbove"; hold: listHold; view: list }
    }

    // --- Paging bar -------------------------------------------------------
    Item {
        id: paging
        objectName: "ordersPaging"
        // The range says what the list holds on any filter; the page buttons
        // only when there is more than one page.
        visible: root.ready && !root.state.heldTab && (root.state.showPaging || root.state.rowModel.count > 0)
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? (root.compact ? 44 : 52) : 0
        Rectangle {
            width: parent.width
            height: 1
            color: Theme.border
        }
        PosText {
            objectName: "ordersRange"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.ready ? root.state.rangeText : ""
            font.pixelSize: root.compact ? 12 : 13
            color: Theme.inkMuted
        }
        Row {
            visible: root.ready && root.state.showPaging
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            PosIconButton {
                objectName: "ordersPrevious"
                rotation: 180
                icon: "chevron_right"
                enabled: root.ready && root.state.canPrevious
                opacity: enabled ? 1 : 0.35
                color: Theme.ink
                onClicked: root.state.previousPage()
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: pageLabel.implicitWidth + 20
                height: 28
                radius: 14
                color: Theme.surfaceMuted
                PosText {
                    id: pageLabel
                    objectName: "ordersPage"
                    anchors.centerIn: parent
                    text: root.ready ? root.state.pageText : ""
                    font.pixelSize: root.compact ? 12 : 13
                    font.weight: 700
                }
            }
            PosIconButton {
                objectName: "ordersNext"
                icon: "chevron_right"
                enabled: root.ready && root.state.canNext
                opacity: enabled ? 1 : 0.35
                color: Theme.ink
                onClicked: root.state.nextPage()
            }
        }
    }
}
