import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A page over the back office for a part that this build does not have.
Rectangle {
    id: root
    objectName: "adminUnavailablePage"
    property string title: ""
    property string message: ""
    color: Theme.canvas

    AdminPageBar {
        id: bar
        width: parent.width
        title: root.title
        onClose: Overlays.dismissFrom(root)
    }
    AdminUnavailableBody {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        message: root.message
    }
}
