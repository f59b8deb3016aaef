import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/screens/admin"

// The menu editor on a phone: toolbar, summary, chips and sections.
Rectangle { anchors.fill: parent; color: Theme.canvas; AdminMenuScreen { anchors.fill: parent; state: menuEditor } }
