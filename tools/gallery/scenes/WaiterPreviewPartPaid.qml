import QtQuick
import "qrc:/screens/waiter"

// The review of a next round on a ticket the register has partly paid.
OrderPreviewScreen {
    anchors.fill: parent
    preview: waiterPreview || ({})
}
