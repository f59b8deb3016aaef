import QtQuick
import Kovra.Kit

// The 1 x 18 px line between two controls of a segment.
Item {
    objectName: "segmentDivider"
    width: 1
    height: parent ? parent.height : 18
    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: 18
        color: Theme.border
    }
}
