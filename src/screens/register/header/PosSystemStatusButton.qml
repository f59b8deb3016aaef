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
    // The handheld bar keeps a fixed gap between icon and label.
    property bool handheld: false
    property QtObject actions: null
    // The gallery's pictures give a state of their own.
    property QtObject preview: null
    readonly property QtObject buttonState: preview ? preview : status

    PosSystemStatusButtonState {
        id: status
        connectivity: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
        printerStatus: typeof PrinterStatusService !== "undefined" ? PrinterStatusService : null
        scanner: typeof ScannerConnectionService !== "undefined" ? ScannerConnectionService : null
    }
    Component.onCompleted: if (!preview) status.start()

    tooltip: buttonState.tooltip
    label: showLabel ? "Status" : ""
    contentSpacing: handheld ? 6 : Theme.header(6)
    icon: buttonState.icon
    iconColor: (Theme.dark, Theme.statusColors(buttonState.tone).fg)
    onTapped: buttonState.open()
}
