import QtQuick

// The customer display status with both USB displays connected.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/more/CustomerDisplayStatusDialog.qml",
                                               customerDisplayStatuses.both)
}
