import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The webcam dialog here: no camera connected, with Retry.
Item { anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    AdminPhotoCameraDialog { anchors.centerIn: parent; width: 600; height: 560; state: menuCamera }
}
