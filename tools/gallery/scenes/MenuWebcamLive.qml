import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The webcam dialog with two cameras open.
Item { anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    AdminPhotoCameraDialog { anchors.centerIn: parent; width: 600; height: 620; state: menuCameraLive }
}
