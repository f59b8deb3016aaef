import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A workspace choice on the mode picker, with its icon in a soft square.
PosSelectTile {
    id: tile
    property string markIcon: ""
    width: parent ? parent.width : 0
    trailing: "chevron"
    leading: Component {
        Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            radius: 10
            color: Theme.softBackground(Theme.primary, Theme.dark)
            PosIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: tile.markIcon
                color: Theme.softForeground(Theme.primary, Theme.dark)
            }
        }
    }
}
