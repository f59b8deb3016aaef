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
    readonly property real padding: pill.compact ? 14 : 18
    height: pill.compact ? 24 : 30
    implicitWidth: metaIcon.width * (metaIcon.visible ? 1 : 0) + (metaIcon.visible ? metaRow.spacing : 0)
                   + metaLabel.implicitWidth + padding
    // Never wider than its row: the label shortens instead.
    width: Math.min(implicitWidth, parent ? parent.width : implicitWidth)
    radius: height / 2
    color: fill
    border.width: 1
    border.color: edge
    Row {
        id: metaRow
        anchors.centerIn: parent
        spacing: 4
        PosIcon { id: metaIcon; visible: pill.icon.length > 0; width: pill.compact ? 14 : 18; height: width; name: pill.icon; color: pill.ink; anchors.verticalCenter: parent.verticalCenter }
        PosText {
            id: metaLabel
            objectName: "chipLabel"
            width: Math.min(implicitWidth, pill.width - pill.padding - (metaIcon.visible ? metaIcon.width + metaRow.spacing : 0))
            text: pill.label
            color: Theme.readableOn(pill.ink, Qt.tint(pill.view.cardFill || Theme.surface, pill.fill))
            font.pixelSize: pill.compact ? 12 : 14
            font.weight: Font.ExtraBold
            elide: Text.ElideRight
            maximumLineCount: 1
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
