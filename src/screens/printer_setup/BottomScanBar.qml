import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Under the Bluetooth list: one button that scans.
Item {
    id: root
    property color accent: Theme.primary
    property bool scanning: false
    signal scanRequested()

    implicitHeight: 50 + 24

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 16
        shadows: [{ "dx": 0, "dy": -3, "blur": 10, "color": Qt.rgba(0, 0, 0, Theme.dark ? 0.3 : 0.06) }]
    }
    PosBox {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        borderSides: "top"
        borderWidth: 1
        borderColor: Theme.border
    }
    WorkingButton {
        objectName: "scanButton"
        x: 12
        y: 12
        width: parent.width - 24
        color: root.accent
        idleIcon: "bluetooth_searching"
        working: root.scanning
        text: root.scanning ? L10n.text("printerScanning", L10n.revision) : L10n.text("printerScanBluetooth", L10n.revision)
        run: function() { root.scanRequested() }
    }
}
