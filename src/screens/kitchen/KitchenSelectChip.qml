import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A pill with a dot, a label and a downward arrow that opens a menu.
Rectangle {
    id: root
    // {label, fill, border, ink, dot, tooltip}
    property var chip: ({})
    property bool compact: false
    signal clicked()

    implicitHeight: compact ? 32 : 40
    implicitWidth: row.implicitWidth + (compact ? 20 : 28)
    radius: height / 2
    color: chip.fill || "transparent"
    border.width: 1
    border.color: chip.border || Theme.border
    Behavior on color { ColorAnimation { duration: 180 } }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? 7 : 8; height: width; radius: width / 2
            color: root.chip.dot || Theme.ink
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.chip.label || ""
            color: root.chip.ink || Theme.ink
            font.pixelSize: root.compact ? 12 : 14
            font.weight: Font.ExtraBold
        }
        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? 16 : 20; height: width
            name: "arrow_drop_down"
            color: root.chip.ink || Theme.ink
        }
    }
    TapHandler { onTapped: root.clicked() }
    HoverHandler { id: hover }
    PosToolTip { hovered: hover.hovered; text: root.chip.tooltip || "" }
}
