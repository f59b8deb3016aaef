import QtQuick
import "qrc:/screens/register"
import "qrc:/widgets"

// The order-placed toast at the top right; a long label is cut at 280 px.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    OrderPlacedNoticeHost {
        anchors.fill: parent
        controller: QtObject { property string placedNotice: "Order Token 12 placed" }
    }
    OrderPlacedNoticeHost {
        anchors.fill: parent
        anchors.topMargin: 60
        controller: QtObject { property string placedNotice: "Order Token 13 for the table by the window placed" }
    }
}
