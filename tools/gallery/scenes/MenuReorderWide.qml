import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The reorder page, two panels, with an unsaved category move.
AdminMenuReorderScreen { anchors.fill: parent; state: menuReorder }
