import QtQuick
import "qrc:/screens/admin/menu_import"

// The menu import page: Published.
AdminMenuImportScreen { anchors.fill: parent; state: menuImport }
