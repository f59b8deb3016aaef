import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The reorder page on a phone: tabs.
AdminMenuReorderScreen { anchors.fill: parent; state: menuReorder }
