import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The form after a Save the server did not take, as a side panel.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    AdminModifierEditDialog { width: 520; height: parent.height - 16; x: parent.width - width - 8; y: 8; sidePanel: true; form: menuModifierFailedForm }
}
