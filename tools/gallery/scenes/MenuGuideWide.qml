import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/screens/admin"

// The setup guide with four columns, scaled to the height.
Rectangle { anchors.fill: parent; color: Theme.canvas; AdminMenuScreen { anchors.fill: parent; state: menuEmpty } }
