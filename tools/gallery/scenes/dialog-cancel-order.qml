import QtQuick
import "qrc:/widgets"

Item {
    Component.onCompleted: Dialogs.cancelOrder(true, "$48.20", function(result) {})
}
