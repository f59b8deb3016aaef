import QtQuick

// The customer display status without a display.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/more/CustomerDisplayStatusDialog.qml",
        { connected: false, statusText: "Not connected",
          message: "No DQR-222 or DQ11 customer display is connected.", port: "", device: "" })
}
