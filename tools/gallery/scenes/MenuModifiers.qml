import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// Modifier groups: required, many options, a price below zero.
AdminModifiersScreen { anchors.fill: parent; state: menuModifiers }
