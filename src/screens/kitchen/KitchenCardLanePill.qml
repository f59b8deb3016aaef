import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The ticket's lane, its icon and title in the lane's colours.
Rectangle {
    id: pill
    // The ticket's view (KitchenOrderCardState.view).
    property var view: ({})
    property bool small: false
    objectName: "lanePill"
    height: small ? 24 : 30
    width: pillRow.implicitWidth + (small ? 14 : 18)
    radius: height / 2
    color: pill.view.pillPlate || "transparent"
    border.width: 1
    border.color: Theme.alpha(pill.view.accent || "grey", 0.5)
    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: 5
        PosIcon { width: parent.parent.small ? 14 : 18; height: width; name: pill.view.laneIcon || "receipt"; color: pill.view.pillInk || Theme.ink; anchors.verticalCenter: parent.verticalCenter }
        PosText { text: pill.view.laneTitle || ""; color: pill.view.pillInk || Theme.ink; font.pixelSize: parent.parent.small ? 11 : 13; font.weight: Font.ExtraBold; font.letterSpacing: 0.8; anchors.verticalCenter: parent.verticalCenter }
    }
}
