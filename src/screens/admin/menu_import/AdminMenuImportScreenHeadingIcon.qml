import QtQuick
import Kovra.Kit

// A heading's icon: the accent on a light green tile.
Rectangle {
    id: tile
    property string name: ""
    property color accent
    property color accentInk
    width: 34; height: 34; radius: 10
    color: Theme.dark ? Theme.surfaceMuted : "#E6F6F1"
    PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: tile.name; color: Theme.dark ? tile.accentInk : tile.accent }
}
