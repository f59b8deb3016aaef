import QtQuick

// The customer display status with both USB displays connected.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/more/CustomerDisplayStatusDialog.qml",
        { connected: true, statusText: "Connected", message: "DQ11 and DQR-222 customer displays are connected.",
          port: "COM3, COM4", device: "DQ11+DQR222" })
}
