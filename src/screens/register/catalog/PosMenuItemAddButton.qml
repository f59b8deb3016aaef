import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// The round add button of a card.
Rectangle {
    // The menu item card this piece belongs to.
    property Item tile: null
    property color fill: tile.accent
    property string tip: tile.hasOptions ? L10n.posText("menuOptions", "Options", L10n.revision) : "Add item"
    objectName: "cardAddButton"
    width: 28
    height: 28
    radius: 14
    color: fill
    PosIcon { anchors.centerIn: parent; width: 18; height: 18; name: "add"; color: "white" }
    MouseArea {
        id: addMouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.tapped()
    }
    PosToolTip { hovered: parent.tip.length > 0 && addMouse.containsMouse; text: parent.tip }
}
