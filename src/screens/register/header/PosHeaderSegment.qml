import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A rounded group of the top bar; its children sit in a row, a thin divider
// between visible neighbours.
Item {
    id: root
    property bool handheld: false
    default property alias content: row.data
    readonly property real barHeight: handheld ? 44 : 38

    implicitWidth: row.implicitWidth + 4
    implicitHeight: barHeight
    // A child reads as hidden while any ancestor is hidden (the bar under the
    // lock screen): the segment keeps itself shown then, or it would stay
    // hidden for good once the bar shows again.
    visible: !parent || !parent.visible || row.visibleCount > 0

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        topLeftRadius: 12; topRightRadius: 12; bottomLeftRadius: 12; bottomRightRadius: 12
        shadows: [{ "dx": 0, "dy": 1, "blur": 4, "color": Qt.rgba(0, 0, 0, Theme.dark ? 0.25 : 0.05) }]
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }
    Row {
        id: row
        x: 2
        height: parent.height
        property int visibleCount: {
            let n = 0
            for (let i = 0; i < children.length; ++i)
                if (children[i].visible && children[i].objectName !== "segmentDivider") ++n
            return n
        }
    }
}
