import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kovra.Kit
import "qrc:/widgets"

// The printers of the USB / System or Bluetooth tab: a spinner while looking,
// the error with Retry, an empty pane, or one tile per printer.
Item {
    id: root
    property QtObject state: null
    property color accent: Theme.primary
    property bool bluetooth: false

    readonly property bool loading: state ? state.tabLoading : false
    readonly property string error: state ? state.tabError : ""
    readonly property var devices: state ? state.tabDevices : []

    implicitHeight: loading ? spinnerBox.implicitHeight : (error.length > 0 ? errorPane.implicitHeight
                     : (devices.length === 0 ? emptyPane.implicitHeight : tiles.implicitHeight))

    Column {
        id: spinnerBox
        objectName: "listSpinner"
        visible: root.loading
        width: parent.width
        topPadding: 24
        bottomPadding: 24
        spacing: 12
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 36
            running: root.loading
            Material.accent: root.accent
        }
        PosText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.bluetooth ? L10n.text("printerScanning", L10n.revision) : L10n.text("printerLooking", L10n.revision)
            color: Theme.inkMuted
        }
    }

    InlineEmpty {
        id: errorPane
        objectName: "listError"
        visible: !root.loading && root.error.length > 0
        width: parent.width
        accent: root.accent
        icon: "error_outline"
        title: L10n.text("printerLoadFailed", L10n.revision)
        message: root.error
        buttonLabel: L10n.text("commonRetry", L10n.revision)
        buttonIcon: "refresh"
        buttonName: "retryButton"
        onTriggered: root.state.refresh()
    }

    InlineEmpty {
        id: emptyPane
        objectName: "listEmpty"
        visible: !root.loading && root.error.length === 0 && root.devices.length === 0
        width: parent.width
        accent: root.accent
        icon: root.bluetooth ? "bluetooth_disabled" : "print_disabled"
        title: root.bluetooth ? L10n.text("printerNoBluetooth", L10n.revision) : L10n.text("printerNoneFound", L10n.revision)
        message: root.state ? root.state.emptyMessage : ""
        buttonLabel: root.bluetooth ? L10n.text("printerScanAgain", L10n.revision) : L10n.text("commonRefresh", L10n.revision)
        buttonIcon: root.bluetooth ? "bluetooth_searching" : "refresh"
        buttonName: "emptyButton"
        onTriggered: root.state.refresh()
    }

    Column {
        id: tiles
        visible: !root.loading && root.error.length === 0 && root.devices.length > 0
        width: parent.width
        spacing: 10
        Repeater {
            model: root.devices
            delegate: PrinterTile {
                required property var modelData
                required property int index
                objectName: "printerTile_" + index
                width: tiles.width
                accent: root.accent
                name: modelData.name
                detail: modelData.detail
                bluetooth: modelData.bluetooth
                selected: modelData.selected
                onTapped: root.state.selectDevice(index)
            }
        }
    }
}
