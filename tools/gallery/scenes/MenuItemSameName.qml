import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// A new item named like one already on the menu, after the first Create.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    AdminMenuEditDialog { width: 520; height: parent.height - 16; x: parent.width - width - 8; y: 8; sidePanel: true; form: menuSameNameForm }
}
