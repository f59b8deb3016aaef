import QtQuick

// The customer display status without a display.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/more/CustomerDisplayStatusDialog.qml",
                                               customerDisplayStatuses.none)
}
