import QtQuick
import "qrc:/screens/waiter"

// The review before the round goes to the kitchen.
OrderPreviewScreen {
    anchors.fill: parent
    preview: waiterPreview || ({})
}
