import QtQuick

// "Auto-lock" as the register and the waiter's Profile open it: a centred dialog.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/more/PosAutoLockPickerDialog.qml", {})
}
