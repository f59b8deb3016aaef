import QtQuick
import Kovra.Kit
import Kovra.Register
import Kovra.RegisterControls
import "qrc:/widgets"
import "qrc:/screens"
import "qrc:/screens/register/header"
import "qrc:/screens/register/more"
import "qrc:/screens/register/input"
import "qrc:/screens/pos_orders_sheet"
import Kovra.Orders

// The register's main screen. Lays out what PosShellState decides: the
// desktop row, the phone column with its cart pill, or the handheld tabs.
Item {
    id: root
    objectName: "posShell"

    // Tests and the gallery pass their own.
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var printJobs: typeof PrintJobCoordinator !== "undefined" ? PrintJobCoordinator : null
    property var categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
    readonly property alias state: shellState
    readonly property color accent: Theme.primary

    readonly property string catalogUrl: "qrc:/screens/register/catalog/PosCatalogView.qml"
    readonly property string railUrl: "qrc:/screens/register/catalog/PosCategoryRailHost.qml"
    readonly property string cartUrl: "qrc:/screens/cart/PosCartPanel.qml"
    readonly property string pillUrl: "qrc:/screens/cart/PosCartSummaryBar.qml"

    PosShellState {
        id: shellState
        controller: root.controller
        printJobs: root.printJobs
        kitchen: typeof KitchenController !== "undefined" ? KitchenController : null
        categoryBar: root.categoryBar
        windowWidth: root.width
        windowHeight: root.height
    }

    Component.onCompleted: {
        shellState.start()
        root.forceActiveFocus()
        publishToastLane()
    }
    Component.onDestruction: {
        Toasts.releaseLane(root)
        settingsActions.dispose()
        shellState.dispose()
    }

    // Shortcuts and the keyboard-wedge scanner see every key of the screen.
    Keys.onPressed: (event) => registerInput.handleKey(event)

    // The keys come back to the register when nothing else holds them: a
    // closed sheet or dialog, or a field that a tap outside it left.
    function reclaimKeys() {
        const w = root.Window.window
        if (!w || !root.visible || Overlays.count > 0 || (typeof Router !== "undefined" && Router.locked))
            return
        const f = w.activeFocusItem
        if (f !== null && f !== w.contentItem && f.objectName !== "keyboardDismissSink" && f !== root)
            return
        // While the shift is closed its card's float field takes them.
        if (shellState.shiftCardShown && shiftCard.item)
            shiftCard.item.focusFirstField()
        else if (f !== root)
            root.forceActiveFocus()
    }
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() { Qt.callLater(root.reclaimKeys) }
    }
    Connections {
        target: Overlays
        function onCountChanged() { Qt.callLater(root.reclaimKeys) }
    }

    PosRegisterInput {
        id: registerInput
        objectName: "registerInput"
        shell: shellState
        controller: root.controller
        searchRoot: root
    }

    // The actions of the handheld settings tab.
    PosRegisterActions {
        id: settingsActions
        controller: root.controller
        refreshToast: false
        catalogLayout: typeof PosCatalogLayoutSettings !== "undefined" ? PosCatalogLayoutSettings : null
        quickPaySettings: typeof CartQuickPaySettings !== "undefined" ? CartQuickPaySettings : null
        themeController: typeof PosThemeController !== "undefined" ? PosThemeController : null
        localeController: typeof PosLocaleController !== "undefined" ? PosLocaleController : null
        categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
        onReportsRequested: shellState.selectMobileTab(4)
        onDeliveryOrdersRequested: shellState.openDeliveryOrders()
        onNotificationsRequested: shellState.openNotifications()
        onPartnerOrdersRequested: function (platform) { shellState.openPartnerOrders(platform) }
        onSetPinRequested: shellState.openSetPin()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.canvas
    }

    PosRegisterAppBar {
        id: header
        width: parent.width
        shell: shellState
        controller: root.controller
        accentColor: root.accent
        windowWidth: root.width
        windowHeight: root.height
    }

    Column {
        id: banners
        anchors.top: header.bottom
        width: parent.width
        OfflineBanner {
            width: parent.width
            onActivated: header.actions.dispatch("sync")
        }
        PosOptionalUpdateBanner {
            width: parent.width
            controller: root.controller
        }
        PosPinBanner {
            id: pinBanner
            width: parent.width
            controller: root.controller
            onOpenSetPin: shellState.openSetPin()
        }
    }

    Item {
        id: main
        objectName: "shellMain"
        anchors.top: banners.bottom
        anchors.bottom: navBar.top
        width: parent.width

        Item {
            id: layoutArea
            objectName: "shellLayoutArea"
            anchors.fill: parent
            opacity: shellState.shiftCardShown ? 0.38 : 1
            enabled: !shellState.shiftCardShown

            Loader {
                id: layoutLoader
                anchors.fill: parent
                sourceComponent: shellState.layout === "desktop" ? desktopLayout
                               : shellState.layout === "phone" ? phoneLayout : handheldTabs
            }
        }

        // Covers the layout while no shift is open.
        Loader {
            id: shiftCard
            objectName: "shiftOpenOverlayHost"
            anchors.fill: parent
            active: shellState.shiftCardShown
            source: "qrc:/screens/shift/ShiftOpenOverlay.qml"
            onLoaded: {
                item.controller = Qt.binding(function() { return root.controller })
                item.backLabel = Qt.binding(function() { return shellState.shiftCardBackLabel })
                item.backRequested.connect(shellState.leaveBlockedRegister)
                Qt.callLater(root.reclaimKeys)
            }
        }

        PosShellHostedView {
            id: pill
            objectName: "viewCartPill"
            visible: shellState.showViewCartPill
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            height: item ? Math.max(item.implicitHeight, 52) : 52
            shell: shellState
            url: root.pillUrl
            props: ({ "accentColor": root.accent })
            fallback: interimPill
        }
        Connections {
            target: pill.built ? pill.item : null
            ignoreUnknownSignals: true
            function onTapped() { shellState.openCart() }
            function onClicked() { shellState.openCart() }
        }

        PosMobileCartShortcut {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            visible: shellState.showFloatingCart
            badge: shellState.cartBadge
            onTapped: shellState.openCart()
        }
    }

    PosMobileNavBar {
        id: navBar
        anchors.bottom: parent.bottom
        width: parent.width
        visible: shellState.layout === "handheld"
        height: visible ? implicitHeight : 0
        entries: shellState.navEntries
        selected: shellState.shownMobileTab
        ordersBadge: shellState.orderCount
        onSelect: (index) => shellState.selectMobileTab(index)
    }

    Loader {
        id: setPinPage
        anchors.fill: parent
        active: shellState.setPinOpen
        source: "qrc:/screens/SetPinScreen.qml"
    }
    Connections {
        target: setPinPage.item
        function onClosed(saved) {
            if (saved)
                pinBanner.state.pinSaved()
            shellState.setPinClosed(saved)
        }
    }

    OrderPlacedNoticeHost {
        id: placedNotice
        anchors.fill: parent
        topInset: header.height
        controller: root.controller
    }

    // Toasts go under the header, beside the order-placed notice, so that
    // neither covers the header's buttons nor the other.
    function publishToastLane() {
        if (!visible || width <= 0) {
            Toasts.releaseLane(root)
            return
        }
        const origin = root.mapToItem(null, 0, header.height)
        Toasts.setLane(root, Qt.rect(origin.x, origin.y, Math.max(0, width - placedNotice.takenWidth),
                                     Math.max(0, height - header.height)))
    }
    onWidthChanged: publishToastLane()
    onHeightChanged: publishToastLane()
    onVisibleChanged: publishToastLane()
    Connections {
        target: header
        function onHeightChanged() { root.publishToastLane() }
    }
    Connections {
        target: placedNotice
        function onTakenWidthChanged() { root.publishToastLane() }
    }

    Component {
        id: settingsTab
        PosMobileSettingsPage {
            controller: root.controller
            onActionTapped: function (key) { settingsActions.dispatch(key) }
        }
    }

    Component {
        id: interimPill
        Rectangle {
            radius: 16
            color: root.accent
            PosText {
                anchors.centerIn: parent
                text: L10n.text("shellViewCart", L10n.revision) + " · " + shellState.cartItemCount
                color: "white"
                font.weight: Font.ExtraBold
            }
            MouseArea {
                anchors.fill: parent
                onClicked: shellState.openCart()
            }
        }
    }

    Component {
        id: desktopLayout
        Row {
            objectName: "desktopLayout"
            readonly property real railWidth: shellState.railOnLeft ? 128 : 0

            PosShellHostedView {
                objectName: "desktopRail"
                width: parent.railWidth
                height: parent.height
                visible: shellState.railOnLeft
                active: shellState.railOnLeft
                shell: shellState
                url: root.railUrl
                props: ({ "vertical": true, "accentColor": root.accent })
            }
            PosShellHostedView {
                id: desktopCatalog
                objectName: "desktopCatalog"
                width: Math.max(0, parent.width - parent.railWidth - shellState.kitchenDockWidth - shellState.cartWidth)
                height: parent.height
                shell: shellState
                url: root.catalogUrl
                props: ({ "categoriesOnTop": !shellState.railOnLeft, "accentColor": root.accent })
            }
            Connections {
                target: desktopCatalog.built ? desktopCatalog.item : null
                ignoreUnknownSignals: true
                function onSearchSubmitted(text) { registerInput.submitSearch(text, desktopCatalog.item) }
                function onScanRequested() { registerInput.openScanToPrint() }
                function onReopenHeldQrRequested() { shellState.reopenHeldQr() }
            }
            PosKitchenDockColumn {
                visible: shellState.kitchenDockWidth > 0
                width: shellState.kitchenDockWidth
                height: parent.height
                compact: shellState.split
                onCloseRequested: shellState.toggleKotDock()
            }
            PosShellHostedView {
                id: desktopCart
                objectName: "desktopCart"
                width: shellState.cartWidth
                height: parent.height
                shell: shellState
                url: root.cartUrl
                props: ({ "compact": shellState.compactCart, "split": shellState.split, "lockServiceContext": false })
            }
            Connections {
                target: desktopCart.built ? desktopCart.item : null
                ignoreUnknownSignals: true
                function onPay() { shellState.pay("more") }
                function onQuickPay(method) { shellState.pay(method) }
                function onPark() { shellState.park() }
            }
        }
    }

    Component {
        id: phoneLayout
        Item {
            objectName: "phoneLayout"
            PosShellHostedView {
                id: railTop
                width: parent.width
                height: active && item ? item.implicitHeight : 0
                active: !shellState.railOnLeft
                visible: active
                shell: shellState
                url: root.railUrl
                props: ({ "vertical": false, "accentColor": root.accent })
            }
            PosShellHostedView {
                id: railLeft
                objectName: "phoneRail"
                y: railTop.height
                // 128, or 104 / 84 on a handheld window (the rail's own width).
                width: active ? (item ? item.implicitWidth : 128) : 0
                height: parent.height - y
                active: shellState.railOnLeft
                visible: active
                shell: shellState
                url: root.railUrl
                props: ({ "vertical": true, "accentColor": root.accent })
            }
            PosShellHostedView {
                id: phoneCatalog
                objectName: "phoneCatalog"
                x: railLeft.width
                y: railTop.height
                width: parent.width - x
                height: parent.height - y
                shell: shellState
                url: root.catalogUrl
                props: ({ "categoriesOnTop": false, "accentColor": root.accent })
            }
            Connections {
                target: phoneCatalog.built ? phoneCatalog.item : null
                ignoreUnknownSignals: true
                function onSearchSubmitted(text) { registerInput.submitSearch(text, phoneCatalog.item) }
                function onScanRequested() { registerInput.openScanToPrint() }
                function onReopenHeldQrRequested() { shellState.reopenHeldQr() }
            }
        }
    }

    Component {
        id: handheldTabs
        Item {
            objectName: "handheldTabs"
            Repeater {
                model: 6
                delegate: Loader {
                    required property int index
                    objectName: "handheldTab" + index
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    active: shellState.presentTabs[index] === true
                    visible: shellState.shownMobileTab === index
                    sourceComponent: index === 0 ? phoneLayout : index === 5 ? settingsTab
                                     : index === 1 ? ordersTab : index === 4 ? reportsTab
                                     : index === 2 ? menuImportTab
                                     : index === 3 && slotText.length === 0 ? menuTab : tabSlot
                    readonly property string slotText: index === 3 ? shellState.menuTabText : ""
                    Component {
                        id: tabSlot
                        PosShellSlot { text: slotText }
                    }
                    Component {
                        id: menuTab
                        Loader {
                            objectName: "handheldMenu"
                            source: "qrc:/screens/admin/AdminMenuTab.qml"
                            onLoaded: item.posController = Qt.binding(function() { return root.controller })
                        }
                    }
                    Component {
                        id: menuImportTab
                        Loader {
                            objectName: "handheldMenuImport"
                            // Each selection of the AI tab, also of the tab already shown, sends the page back to its sources.
                            readonly property int resetCount: shellState.aiMenuResetCount
                            source: "qrc:/screens/admin/menu_import/AdminMenuImportScreen.qml"
                            onLoaded: {
                                item.showAppBar = false
                                item.controller = root.controller
                                if (item.state)
                                    item.state.setResetToken(resetCount)
                            }
                            onResetCountChanged: if (item && item.state) item.state.setResetToken(resetCount)
                        }
                    }
                    Component {
                        id: reportsTab
                        Loader {
                            objectName: "handheldReports"
                            source: "qrc:/screens/reports/PosMobileReportsPage.qml"
                            onLoaded: {
                                item.controller = Qt.binding(function() { return root.controller })
                                item.actions = settingsActions
                            }
                        }
                    }
                    Component {
                        id: ordersTab
                        PosOrdersSheet {
                            objectName: "handheldOrders"
                            state: ordersHost.state
                            PosOrdersSheetHost {
                                id: ordersHost
                                controller: root.controller
                                printJobs: root.printJobs
                                onResumed: shellState.selectMobileTab(0)
                            }
                        }
                    }
                }
            }
        }
    }
}
