import QtQuick
import "qrc:/screens/admin/menu_import"

// The file sheet of "Photo or PDF", at the bottom of the window.
Item {
    anchors.fill: parent
    MenuImportFileSheet { anchors.bottom: parent.bottom; anchors.horizontalCenter: parent.horizontalCenter; width: 560 }
}
