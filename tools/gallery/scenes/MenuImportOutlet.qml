import QtQuick
import "qrc:/screens/admin/menu_import"

// The menu import page: Outlet.
AdminMenuImportScreen { anchors.fill: parent; state: menuImport }
