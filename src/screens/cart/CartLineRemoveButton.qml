import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A 44 × 44 delete square in the colours of "cancelled".
Item {
    id: root
    property string tooltip: ""
    signal clicked()
    // Read again when the theme turns: the call alone does not follow Theme.dark.
    readonly property var colors: (Theme.dark, Theme.statusColors("cancelled"))
    width: 44
    height: 44
    Rectangle { objectName: "removeSquare"; anchors.fill: parent; radius: 10; color: root.colors.bg }
    PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "delete"; color: root.colors.fg }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    PosToolTip { hovered: mouse.containsMouse && root.tooltip.length > 0; text: root.tooltip }
}
