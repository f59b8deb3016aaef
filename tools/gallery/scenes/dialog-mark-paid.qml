import QtQuick
import "qrc:/widgets"

Item {
    Component.onCompleted: Dialogs.markPaidMethod(["razorpay", " PhonePe ", "paytm"], function(code) {})
}
