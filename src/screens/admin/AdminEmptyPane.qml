import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// An empty state that can always be dragged (so pull-to-refresh works on it).
Flickable {
    id: root
    property string icon: "inbox"
    property string title: ""
    property string message: ""
    property Component action: null

    contentHeight: Math.max(height + 1, box.height)
    boundsBehavior: Flickable.DragOverBounds
    clip: true

    Item {
        id: box
        width: root.width
        height: Math.max(Window.height * 0.45, empty.implicitHeight)
        PosEmptyState {
            id: empty
            anchors.centerIn: parent
            width: Math.min(parent.width, 420)
            icon: root.icon
            title: root.title
            message: root.message
            action: root.action
        }
    }
}
