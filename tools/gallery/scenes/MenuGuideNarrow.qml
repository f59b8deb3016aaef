import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/screens/admin"

// The setup guide with two columns, without the start action.
Rectangle { anchors.fill: parent; color: Theme.canvas; AdminMenuSetupGuide { anchors.fill: parent; hasAction: false } }
