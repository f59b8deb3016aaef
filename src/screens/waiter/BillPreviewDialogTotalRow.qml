import QtQuick
import Kovra.Kit
import "qrc:/widgets"

Item {
    id: row
    property string label: ""
    property string value: ""
    property bool strong: false
    width: parent ? parent.width : 0
    height: strong ? 28 : 20
    PosText { text: row.label; font.weight: row.strong ? Font.ExtraBold : Font.Normal; font.pixelSize: row.strong ? 17 : 14; color: row.strong ? Theme.ink : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
    PosText { anchors.right: parent.right; text: row.value; font.weight: row.strong ? Font.Black : Font.Bold; font.pixelSize: row.strong ? 18 : 14; anchors.verticalCenter: parent.verticalCenter }
}
