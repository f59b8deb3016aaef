import QtQuick
import Kovra.Kit
import "qrc:/screens/register/catalog"

// The "Item images" dialog with the default layout chosen.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosCatalogLayoutPicker {
        anchors.fill: parent
        catalogLayout: null
    }
}
