import QtQuick
import "qrc:/widgets"

Item {
    Component.onCompleted: Dialogs.confirm({ title: "Exit POS?", message: "There is an open ticket or unpaid QR. Close the POS anyway?",
                                             confirmLabel: "Exit", icon: "logout", destructive: true }, function(ok) {})
}
