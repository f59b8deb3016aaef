import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A rounded card of printer setup: surface, border, soft shadow; its one
// content item is laid out inside 16 px of padding.
Item {
    id: root
    property color borderColor: Theme.border
    property real borderWidth: 1
    property var shadows: Theme.cardShadows()
    property real padding: 16
    default property alias content: inner.data

    implicitHeight: inner.childrenRect.height + 2 * padding

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 18
        shadows: root.shadows
    }
    PosBox {
        anchors.fill: parent
        radius: 18
        color: Theme.surface
        borderWidth: root.borderWidth
        borderColor: root.borderColor
    }
    Item {
        id: inner
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        height: childrenRect.height
    }
}
