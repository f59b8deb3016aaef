import QtQuick
import Kovra.Kit
import Kovra.Kitchen
import "qrc:/widgets"

// The kitchen work mode's full screen: header, filter row and the board.
// Everything is reachable by touch; nothing needs a keyboard or hover.
Rectangle {
    id: root
    objectName: "kitchenShell"
    // Tests and the gallery pass their own.
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var kitchen: typeof KitchenController !== "undefined" ? KitchenController : null
    property var filterOrder: typeof KitchenKotFilterOrder !== "undefined" ? KitchenKotFilterOrder : null
    property var localeController: typeof PosLocaleController !== "undefined" ? PosLocaleController : null
    property var themeController: typeof PosThemeController !== "undefined" ? PosThemeController : null
    property var categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
    property var connectivity: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
    readonly property alias shell: shellState
    readonly property alias filters: filterState

    color: Theme.canvas

    KitchenShellState {
        id: shellState
        posController: root.controller
        kitchen: root.kitchen
        localeController: root.localeController
        themeController: root.themeController
        categoryBar: root.categoryBar
        filterOrder: root.filterOrder
        connectivity: root.connectivity
        windowWidth: root.width
    }
    KitchenFilterState {
        id: filterState
        controller: root.kitchen
        filterOrder: root.filterOrder
        posController: root.controller
    }

    Component.onCompleted: Qt.callLater(shellState.boot)
    Component.onDestruction: shellState.dispose()

    readonly property real margin: shellState.narrow ? 12 : 20

    // A newer build is known: the same banner as the register's, at the top.
    PosOptionalUpdateBanner {
        id: updateBanner
        width: parent.width
        controller: root.controller
    }

    // --- header ---------------------------------------------------------------
    Item {
        id: header
        x: root.margin
        y: updateBanner.height + root.margin
        width: parent.width - 2 * root.margin
        height: 56

        Row {
            id: titleRow
            anchors.left: parent.left
            anchors.right: actions.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            PosText {
                id: title
                objectName: "kitchenTitle"
                width: Math.min(implicitWidth, titleRow.width)
                anchors.verticalCenter: parent.verticalCenter
                text: shellState.texts.title
                font.pixelSize: shellState.narrow ? 22 : 28
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            PosText {
                objectName: "kitchenBranch"
                visible: !shellState.narrow && shellState.branchName.length > 0
                width: Math.min(implicitWidth, Math.max(0, titleRow.width - title.width - live.width - active.width - 42))
                anchors.verticalCenter: parent.verticalCenter
                text: shellState.branchName
                color: Theme.inkMuted
                font.pixelSize: 18
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Rectangle {
                id: live
                objectName: "kitchenLive"
                // Green "Live" unless the server is known to be unreachable.
                readonly property bool offline: shellState.connection === "offline"
                visible: !shellState.narrow
                anchors.verticalCenter: parent.verticalCenter
                readonly property var colours: Theme.statusColors(offline ? "failed" : "ready")
                height: 32
                width: liveRow.implicitWidth + 22
                radius: 16
                color: colours.bg
                border.width: 1
                border.color: Theme.alpha(colours.fg, 0.4)
                Row {
                    id: liveRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle { width: 8; height: 8; radius: 4; color: live.colours.fg; anchors.verticalCenter: parent.verticalCenter }
                    PosText { objectName: "kitchenLiveText"; text: live.offline ? shellState.texts.offline : shellState.texts.live; color: live.colours.fg; font.pixelSize: 14; font.weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            PosText {
                id: active
                objectName: "kitchenActive"
                visible: !shellState.narrow
                anchors.verticalCenter: parent.verticalCenter
                text: shellState.activeText
                color: Theme.inkMuted
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
        }

        Row {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            KitchenKotFilterTuneButton {
                visible: !shellState.narrow
                width: 48
                filters: filterState
            }
            PosIconButton {
                objectName: "kitchenLanguage"
                visible: !shellState.narrow && shellState.languageOffered
                width: 48; height: 48; iconSize: 24
                icon: "language"
                color: Theme.inkMuted
                tooltip: shellState.texts.language
                onClicked: shellState.openLanguage()
            }
            Item {
                visible: !shellState.narrow
                width: 48; height: 48
                PosAppBarThemeButton {
                    objectName: "kitchenTheme"
                    anchors.centerIn: parent
                    accent: Theme.primary
                }
            }
            Item {
                objectName: "kitchenRefresh"
                width: 48; height: 48
                PosIconButton {
                    anchors.fill: parent
                    visible: !shellState.refreshing
                    iconSize: 24
                    icon: "refresh"
                    color: Theme.inkMuted
                    tooltip: shellState.texts.refresh
                    onClicked: shellState.refresh()
                }
                PosSpinner {
                    visible: shellState.refreshing
                    anchors.centerIn: parent
                    width: 22; height: 22
                    color: Theme.inkMuted
                }
            }
            PosIconButton {
                objectName: "kitchenFullscreen"
                visible: !shellState.narrow
                width: 48; height: 48; iconSize: 24
                icon: shellState.fullscreen ? "fullscreen_exit" : "fullscreen"
                color: Theme.inkMuted
                tooltip: shellState.texts.fullscreen
                onClicked: shellState.toggleFullscreen()
            }
            PosIconButton {
                id: menuButton
                objectName: "kitchenMenu"
                width: 48; height: 48; iconSize: 24
                icon: "more_vert"
                color: Theme.inkMuted
                tooltip: shellState.texts.menu
                onClicked: menu.open()
                KitchenMenuPopup {
                    id: menu
                    objectName: "kitchenMenuPopup"
                    entries: shellState.menuEntries
                    onChosen: function(value) { shellState.selectMenu(value) }
                }
            }
            PosIconButton {
                objectName: "kitchenMinimize"
                visible: shellState.canLeave
                width: 48; height: 48; iconSize: 24
                icon: "close_fullscreen"
                color: Theme.inkMuted
                tooltip: shellState.texts.minimize
                onClicked: shellState.back()
            }
        }
    }

    // --- filter row -------------------------------------------------------------
    Item {
        id: filterRow
        x: root.margin
        anchors.top: header.bottom
        anchors.topMargin: 10
        width: parent.width - 2 * root.margin
        height: Math.max(chipStrip.height, 40)

        // One row at every width: wrapped, the chips took the lanes' room.
        KitchenFilterCarousel {
            id: chipStrip
            objectName: "kitchenChipStrip"
            width: parent.width - menus.width - 12
            height: 40
            KitchenKotFilterChips {
                id: chips
                filters: filterState
                wrap: false
            }
        }
        Row {
            id: menus
            anchors.right: parent.right
            spacing: 8
            KitchenSortMenu { filters: filterState }
            KitchenStationMenu { filters: filterState }
        }
    }

    // --- board -----------------------------------------------------------------
    Rectangle {
        x: root.margin
        anchors.top: filterRow.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.margin
        width: parent.width - 2 * root.margin
        radius: 20
        color: Theme.surfaceMuted
        border.width: 1
        border.color: Theme.border
        KitchenBoardScreen {
            id: boardScreen
            anchors.fill: parent
            anchors.margins: 10
            controller: root.kitchen
            posController: root.controller
        }
    }
}
