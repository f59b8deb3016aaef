import QtQuick
import Kovra.Kit
import Kovra.RegisterControls
import "qrc:/widgets"

// The register's top bar. Who and where (brand mark, restaurant, branch),
// the shift chip, status and offline state, the icon controls, help and
// settings. Every rule is in PosRegisterAppBarState; the actions of the
// settings panel go through PosRegisterActions.
Rectangle {
    id: root
    objectName: "registerAppBar"

    // The register shell (PosShellState): kitchen dock, panels, handheld tabs.
    property QtObject shell: null
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property color accentColor: Theme.primary
    property real windowWidth: Window.width
    property real windowHeight: Window.height
    property int notificationCount: controller ? controller.registerBillUnreadCount : 0
    readonly property alias barState: bar
    readonly property alias actions: registerActions
    readonly property string settingsPanelUrl: "qrc:/screens/register/more/PosSettingsPanel.qml"

    implicitHeight: Theme.header(56)
    color: Theme.surface

    PosRegisterAppBarState {
        id: bar
        controller: root.controller
        windowWidth: root.windowWidth
        windowHeight: root.windowHeight
        notificationCount: root.notificationCount
        showKitchen: root.shell ? root.shell.canUseKitchen : false
        kitchenDockOpen: root.shell ? root.shell.kotDockOpen : false
        kitchenActiveCount: root.shell && root.shell.kitchenActiveCount !== undefined ? root.shell.kitchenActiveCount : 0
        onKitchenToggled: if (root.shell) root.shell.toggleKotDock()
        onMenuRequested: registerActions.dispatch("menu")
        onTableRequested: registerActions.openTablePicker()
        onDeliveryRequested: if (root.shell) root.shell.openDeliveryOrders()
        onOrdersRequested: if (root.shell) root.shell.openOrders()
        onNotificationsRequested: if (root.shell) root.shell.openNotifications()
        onRefreshRequested: registerActions.refreshMenu()
    }

    PosRegisterActions {
        id: registerActions
        controller: root.controller
        catalogLayout: typeof PosCatalogLayoutSettings !== "undefined" ? PosCatalogLayoutSettings : null
        quickPaySettings: typeof CartQuickPaySettings !== "undefined" ? CartQuickPaySettings : null
        themeController: typeof PosThemeController !== "undefined" ? PosThemeController : null
        localeController: typeof PosLocaleController !== "undefined" ? PosLocaleController : null
        categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
        onReportsRequested: if (root.shell) root.shell.openReports()
        onDeliveryOrdersRequested: if (root.shell) root.shell.openDeliveryOrders()
        onNotificationsRequested: if (root.shell) root.shell.openNotifications()
        onPartnerOrdersRequested: function(platform) { if (root.shell) root.shell.openPartnerOrders(platform) }
        onSetPinRequested: if (root.shell) root.shell.openSetPin()
    }
    Component.onDestruction: registerActions.dispose()

    function openSettings() {
        if (bar.handheld) {
            if (root.shell)
                root.shell.selectMobileTab(5)
            return
        }
        Overlays.showSidePanel(root.settingsPanelUrl, { "controller": root.controller }, 380, function(key) {
            if (key !== undefined && key !== null && key !== "")
                registerActions.settingsPanelAction(key)
        })
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    // --- title block -------------------------------------------------------
    Row {
        id: titleBlock
        x: bar.titleSpacing
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, actionArea.x - x - 8)
        spacing: bar.handheld ? 8 : 10

        PosHeaderBrandMark {
            objectName: "brandMark"
            visible: bar.showBrandMark
            anchors.verticalCenter: parent.verticalCenter
            logoUrl: bar.logoUrl
            accentColor: root.accentColor
            compact: bar.brandCompact
        }
        Column {
            id: titles
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, titleBlock.width - (bar.showBrandMark ? 44 : 0)
                            - (shift.visible ? shift.width + 10 : 0))
            PosText {
                objectName: "barTitle"
                width: Math.min(implicitWidth, parent.width)
                text: bar.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: bar.handheld ? 13 : 15
                font.weight: bar.handheld ? Font.Bold : Font.ExtraBold
                MouseArea {
                    id: titleMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }
                PosToolTip {
                    hovered: titleMouse.containsMouse
                    text: bar.titleTooltip
                }
            }
            PosText {
                objectName: "barBranch"
                visible: !bar.handheld && text.length > 0
                width: Math.min(implicitWidth, parent.width)
                text: bar.branchName
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Theme.inkMuted
            }
        }
        PosShiftControl {
            id: shift
            visible: bar.showShiftControl
            anchors.verticalCenter: parent.verticalCenter
            controller: root.controller
            actions: registerActions
        }
    }

    // --- action area -------------------------------------------------------
    Row {
        id: actionArea
        objectName: "actionArea"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        PosHeaderSegment {
            handheld: bar.handheld
            PosSystemStatusButton {
                barHeight: parent.height
                showLabel: bar.showStatusLabel
                handheld: bar.handheld
                actions: registerActions
            }
        }
        OfflineStatusIndicator {
            visible: bar.showOfflineAndPrinter && look.chipShown
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            actionable: true
            onActivated: registerActions.dispatch("sync")
        }
        PosPrinterWarningButton {
            // Not in the handheld layout; hidden while the printer is fine.
            visible: bar.showOfflineAndPrinter && buttonState.shown
            anchors.verticalCenter: parent.verticalCenter
            barHeight: Theme.header(38)
            onSetupRequested: registerActions.openPrinterSetup()
        }
        PosHeaderSegment {
            handheld: bar.handheld
            Repeater {
                model: bar.controls
                delegate: Row {
                    required property var modelData
                    required property int index
                    height: parent.height
                    PosHeaderSegmentDivider { visible: index > 0 }
                    PosHeaderIconButton {
                        objectName: "control_" + modelData.key
                        barHeight: parent.height
                        tooltip: modelData.tooltip
                        label: modelData.label
                        icon: modelData.icon
                        badge: modelData.badge
                        badgeColor: modelData.badgeColor === "accent" || modelData.badgeColor === ""
                                    ? root.accentColor : modelData.badgeColor
                        iconColor: modelData.iconColor === "accent" ? root.accentColor
                                 : modelData.iconColor === "" ? Theme.alpha(Theme.ink, 0.78) : modelData.iconColor
                        onTapped: bar.tap(modelData.key)
                    }
                }
            }
        }
        PosHeaderSegment {
            handheld: bar.handheld
            PosHeaderHelpButton {
                objectName: "helpButton"
                barHeight: parent.height
                barState: bar
            }
            PosHeaderSegmentDivider {}
            PosHeaderIconButton {
                objectName: "settingsButton"
                barHeight: parent.height
                tooltip: "Settings"
                icon: "settings"
                onTapped: root.openSettings()
            }
        }
    }
}
