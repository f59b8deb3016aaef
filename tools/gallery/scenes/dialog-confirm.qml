import QtQuick
import "qrc:/widgets"

Item {
    Component.onCompleted: Dialogs.confirm({ title: "Hold this ticket?", message: "The cart is saved as a held ticket and the register starts a new order." }, function(ok) {})
}
