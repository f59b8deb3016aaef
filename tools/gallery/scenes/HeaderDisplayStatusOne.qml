import QtQuick

// The customer display status with the DQR-222 connected and no DQ11.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/more/CustomerDisplayStatusDialog.qml",
                                               customerDisplayStatuses.one)
}
