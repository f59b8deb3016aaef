import QtQuick
import Kovra.Kit
import Kovra.SettingsKit
import "qrc:/widgets"

// The top bar's status icon (ready, needs attention, error); with showLabel
// it reads "Status". A tap opens the system status dialog.
PosHeaderIconButton {
    id: root
    objectName: "systemStatusButton"
    property bool showLabel: false
    property QtObject actions: null
    readonly property alias buttonState: status

    PosSystemStatusButtonState {
        id: status
        connectivity: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
        printerStatus: typeof PrinterStatusService !== "undefined" ? PrinterStatusService : null
        scanner: typeof ScannerConnectionService !== "undefined" ? ScannerConnectionService : null
    }
    Component.onCompleted: status.start()

    tooltip: status.tooltip
    label: showLabel ? "Status" : ""
    icon: status.icon
    iconColor: (Theme.dark, Theme.statusColors(status.tone).fg)
    onTapped: status.open()
}
