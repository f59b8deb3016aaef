import QtQuick
import Kovra.Kit
import Kovra.Kitchen
import "qrc:/widgets"

// The kitchen inside the register: a header with refresh, full display and
// close, a scrolling row of filters, and one list of every lane's tickets.
Rectangle {
    id: root
    objectName: "kitchenDockPanel"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var kitchen: typeof KitchenController !== "undefined" ? KitchenController : null
    property var filterOrder: typeof KitchenKotFilterOrder !== "undefined" ? KitchenKotFilterOrder : null
    property var printJobs: typeof PrintJobCoordinator !== "undefined" ? PrintJobCoordinator : null
    property bool compact: true
    readonly property alias dock: dock
    signal closeRequested()

    color: Theme.canvas

    KitchenDockPanelState {
        id: dock
        controller: root.kitchen
        posController: root.controller
        printJobs: root.printJobs
        compact: root.compact
        onCloseRequested: root.closeRequested()
    }
    KitchenFilterState {
        id: filterState
        controller: root.kitchen
        filterOrder: root.filterOrder
        posController: root.controller
    }

    PosSpinner {
        objectName: "dockSpinner"
        visible: dock.showSpinner
        anchors.centerIn: parent
        width: 36; height: 36
        strokeWidth: 3
        color: Theme.primary
    }

    Rectangle {
        id: header
        visible: !dock.showSpinner
        width: parent.width
        height: visible ? headerColumn.height + 16 : 0
        color: Theme.surface
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.alpha(Theme.border, 0.7) }
        Column {
            id: headerColumn
            x: root.compact ? 10 : 14
            y: 8
            width: parent.width - 2 * x
            spacing: 6
            Item {
                width: parent.width
                height: 40
                PosIcon {
                    id: dockIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.compact ? 20 : 24; height: width
                    name: "soup_kitchen"
                    color: "#43A047"
                }
                PosText {
                    anchors.left: dockIcon.right
                    anchors.leftMargin: 8
                    anchors.right: buttons.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: dock.texts.title
                    font.pixelSize: root.compact ? 16 : 19
                    font.weight: Font.ExtraBold
                    elide: Text.ElideRight
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Item {
                        objectName: "dockRefresh"
                        width: 36; height: 36
                        PosIconButton {
                            anchors.fill: parent
                            visible: !dock.refreshing
                            icon: "refresh"
                            color: "#43A047"
                            tooltip: dock.texts.refresh
                            onClicked: dock.retry()
                        }
                        PosSpinner { visible: dock.refreshing; anchors.centerIn: parent; width: 18; height: 18; color: "#43A047" }
                    }
                    PosIconButton {
                        objectName: "dockFullDisplay"
                        width: 36; height: 36
                        icon: "open_in_full"
                        color: "#43A047"
                        tooltip: dock.texts.fullDisplay
                        onClicked: dock.openFullDisplay()
                    }
                    PosIconButton {
                        objectName: "dockClose"
                        width: 36; height: 36
                        icon: "close"
                        color: "#43A047"
                        tooltip: dock.texts.close
                        onClicked: dock.close()
                    }
                }
            }
            KitchenFilterCarousel {
                width: parent.width
                height: 34
                KitchenKotFilterChips { filters: filterState; compact: true; wrap: false }
                KitchenKotFilterTuneButton { compact: true; filters: filterState }
                KitchenSortMenu { filters: filterState; compact: true }
                KitchenStationMenu { filters: filterState; compact: true }
            }
        }
    }

    Item {
        id: body
        visible: !dock.showSpinner
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Column {
            objectName: "dockError"
            visible: dock.showError
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 12
            PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 40; name: "error_outline"; color: "#DC2626" }
            PosText { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: dock.errorText; wrapMode: Text.Wrap; font.weight: Font.DemiBold }
            PosDialogButton {
                objectName: "dockRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "filled"
                icon: "refresh"
                text: dock.texts.refresh
                onClicked: dock.retry()
            }
        }
        Column {
            objectName: "dockEmpty"
            visible: !dock.showError && dock.emptyKind === "empty"
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56; height: 56; radius: 28
                color: Theme.alpha("#43A047", 0.14)
                PosIcon { anchors.centerIn: parent; width: 30; height: 30; name: "check"; color: "#43A047" }
            }
            PosText { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: dock.texts.allClear; font.pixelSize: 16; font.weight: Font.Bold }
            PosText { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: dock.texts.emptyHint; color: Theme.inkMuted; wrapMode: Text.Wrap; font.pixelSize: 13 }
        }
        Column {
            objectName: "dockFilteredEmpty"
            visible: !dock.showError && dock.emptyKind === "filtered"
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 36; height: 36; name: "inbox"; color: Theme.inkMuted }
            PosText { objectName: "dockFilteredText"; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: dock.filteredEmptyText; color: Theme.inkMuted; wrapMode: Text.Wrap; font.weight: Font.DemiBold }
        }
        PosRowHold { id: listHold; rows: list.model; view: list }
        ListView {
            id: list
            objectName: "dockList"
            visible: !dock.showError && dock.emptyKind === ""
            anchors.fill: parent
            clip: true
            spacing: 10
            topMargin: 10
            bottomMargin: 12
            leftMargin: root.compact ? 8 : 12
            rightMargin: root.compact ? 8 : 12
            boundsBehavior: Flickable.StopAtBounds
            model: dock.entryModel
            delegate: KitchenOrderCard {
                required entry
                // Gone from the dock, kept in its place until the list rests.
                required property bool leaving
                enabled: !leaving
                opacity: leaving ? 0.45 : 1
                width: list.width - list.leftMargin - list.rightMargin
                density: "dock"
                splitCompact: root.compact
                host: dock
            }
        }
        PosNewAbovePill { hold: listHold; view: list }
    }
}
