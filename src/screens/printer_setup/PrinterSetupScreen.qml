import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Printer setup: a dialog of at most 720 px on wide windows, a page of its
// own on narrow ones. Every rule and action lives in PrinterSetupScreenState.
Item {
    id: root
    objectName: "printerSetupScreen"
    property QtObject state: null

    readonly property bool dialog: state ? state.dialogMode : true
    readonly property color accent: Theme.primary
    readonly property bool wideBar: width >= 520
    readonly property int tab: state ? state.currentTab : 0

    function closeScreen() { Overlays.dismissFrom(root) }

    Connections {
        target: root.state
        function onCloseRequested() { root.closeScreen() }
    }

    Item {
        id: frame
        readonly property real sideMargin: root.dialog ? Kit.dialogMargin(root.width) : 0
        width: root.dialog ? Math.min(720, root.width - 2 * sideMargin) : root.width
        height: root.dialog ? Math.min(root.height * 0.88, appBar.height + body.contentHeight) : root.height
        anchors.centerIn: parent

        // Taps inside the card stay in it; a tap beside the dialog closes it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }

        PosShadow {
            visible: root.dialog
            anchors.fill: parent
            anchors.margins: -spread
            radius: 22
            shadows: Theme.cardShadows()
        }
        PosBox {
            anchors.fill: parent
            radius: root.dialog ? 22 : 0
            color: Theme.canvas
        }

        Item {
            id: appBar
            width: parent.width
            height: 60
            PosText {
                objectName: "setupTitle"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: actions.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.state ? root.state.title : ""
                font.pixelSize: 19
                font.weight: 800
                elide: Text.ElideRight
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                PosDialogButton {
                    objectName: "refreshButton"
                    visible: root.wideBar && root.state && root.state.showRefresh
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "text"
                    enabled: root.state ? root.state.refreshEnabled : false
                    text: L10n.text("commonRefresh", L10n.revision)
                    icon: "refresh"
                    onClicked: root.state.refresh()
                }
                PosIconButton {
                    objectName: "refreshIconButton"
                    visible: !root.wideBar && root.state && root.state.showRefresh
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    icon: "refresh"
                    iconSize: 22
                    color: Theme.ink
                    enabled: root.state ? root.state.refreshEnabled : false
                    opacity: enabled ? 1 : 0.4
                    tooltip: L10n.text("commonRefresh", L10n.revision)
                    onClicked: root.state.refresh()
                }
                PosIconButton {
                    objectName: "closeButton"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    icon: "close"
                    iconSize: 22
                    color: Theme.ink
                    tooltip: L10n.text("commonClose", L10n.revision)
                    onClicked: root.closeScreen()
                }
            }
        }

        Flickable {
            id: body
            anchors.top: appBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 28
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: Qt.inputMethod.hide()

            Column {
                id: column
                width: Math.min(720, body.width) - 32
                x: (body.width - width) / 2
                y: 4
                spacing: 14

                SetupHero {
                    width: parent.width
                    accent: root.accent
                    title: root.state ? root.state.heroTitle : ""
                    message: root.state ? root.state.heroText : ""
                }
                SelectedPrinterCard {
                    width: parent.width
                    visible: root.state ? root.state.hasSavedPrinter : false
                    state: root.state
                    accent: root.accent
                }
                PosText {
                    text: "Choose a printer"
                    font.pixelSize: 15
                    font.weight: 800
                    topPadding: 4
                }
                ConnectionSwitcher {
                    width: parent.width
                    accent: root.accent
                    currentTab: root.tab
                    builtInAvailable: root.state ? root.state.builtInAvailable : false
                    onTabChosen: function(index) { root.state.switchTab(index) }
                }
                NetworkPrinterForm {
                    width: parent.width
                    visible: root.tab === 1
                    state: root.state
                    accent: root.accent
                }
                BuiltInPrinterCard {
                    width: parent.width
                    visible: root.tab === 3
                    state: root.state
                    accent: root.accent
                }
                PrinterListBody {
                    width: parent.width
                    visible: root.tab === 0 || root.tab === 2
                    state: root.state
                    accent: root.accent
                    bluetooth: root.tab === 2
                }
                BottomScanBar {
                    width: parent.width
                    visible: root.tab === 2
                    accent: root.accent
                    scanning: root.state ? root.state.scanningBluetooth : false
                    onScanRequested: root.state.scan()
                }
                PosText {
                    text: "Printing options"
                    font.pixelSize: 15
                    font.weight: 800
                    topPadding: 4
                }
                PrintingOptionCard {
                    width: parent.width
                    accent: root.accent
                    icon: "qr_code"
                    hasSwitch: false
                    title: L10n.text("printerScanToPrint", L10n.revision)
                    message: L10n.text("printerScanAutoHelp", L10n.revision)
                }
                PrintingOptionCard {
                    width: parent.width
                    accent: root.accent
                    switchName: "autoPrintSwitch"
                    title: L10n.text("printerAutoPrintKot", L10n.revision)
                    message: L10n.text("printerAutoPrintKotHelp", L10n.revision)
                    checked: root.state ? root.state.autoPrintKot : true
                    onToggled: function(value) { root.state.setAutoPrintKot(value) }
                }
                PrintingOptionCard {
                    width: parent.width
                    accent: root.accent
                    switchName: "clearHandoffSwitch"
                    title: "Clear kitchen ticket on scan-to-print"
                    message: "After scanning and printing an order, mark its ready kitchen ticket delivered."
                    checked: root.state ? root.state.clearHandoff : true
                    onToggled: function(value) { root.state.setClearHandoff(value) }
                }
            }
        }
    }
}
