import QtQuick
import "qrc:/widgets"

// A scanned order whose receipt was printed by scanning before.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/screens/register/input/PosReceiptAlreadyPrintedDialog.qml", {
        "message": "This receipt has already been printed (ORD-1042). If you need another copy, please ask the cashier."
    })
}
