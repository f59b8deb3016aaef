import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Says that a part of the back office is not in this build.
Item {
    id: root
    property string message: ""
    PosEmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        icon: "info_outline"
        title: root.message
        message: ""
    }
}
