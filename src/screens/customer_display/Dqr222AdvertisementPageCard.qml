import QtQuick
import Kovra.Kit

Rectangle {
    default property alias content: inner.data
    property alias spacing: inner.spacing
    implicitHeight: inner.implicitHeight + 32
    radius: 16
    color: Theme.surface
    border.color: Theme.border
    Column { id: inner; x: 16; y: 16; width: parent.width - 32; spacing: 10 }
}
