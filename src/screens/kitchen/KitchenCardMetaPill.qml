import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A mark on a ticket (type, channel, round, priority): icon and label on a tinted pill.
Rectangle {
    id: pill
    // The ticket's view (KitchenOrderCardState.view).
    property var view: ({})
    property bool compact: false
    property string icon: ""
    property string label: ""
    property color fill: "transparent"
    property color ink: Theme.ink
    property color edge: "transparent"
    height: pill.compact ? 24 : 30
    width: metaRow.implicitWidth + (pill.compact ? 14 : 18)
    radius: height / 2
    color: fill
    border.width: 1
    border.color: edge
    Row {
        id: metaRow
        anchors.centerIn: parent
        spacing: 4
        PosIcon { visible: parent.parent.icon.length > 0; width: pill.compact ? 14 : 18; height: width; name: parent.parent.icon; color: parent.parent.ink; anchors.verticalCenter: parent.verticalCenter }
        PosText { text: parent.parent.label; color: Theme.readableOn(parent.parent.ink, Qt.tint(pill.view.cardFill || Theme.surface, parent.parent.fill)); font.pixelSize: pill.compact ? 12 : 14; font.weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
    }
}
