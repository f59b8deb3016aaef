import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A muted line of a ticket with its icon (customer, kitchen); hidden when empty.
Row {
    id: line
    property bool compact: false
    property string icon: ""
    property string text: ""
    visible: text.length > 0
    width: parent ? parent.width : 0
    spacing: 6
    PosIcon { width: 16; height: 16; name: parent.icon; color: Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
    PosText { width: parent.width - 22; text: parent.text; color: Theme.inkMuted; font.pixelSize: line.compact ? 12 : 14; font.weight: Font.DemiBold; elide: Text.ElideRight; maximumLineCount: 1 }
}
