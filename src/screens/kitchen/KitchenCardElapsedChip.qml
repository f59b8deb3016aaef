import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// How long the ticket has waited.
Rectangle {
    id: chip
    // The ticket's view (KitchenOrderCardState.view).
    property var view: ({})
    property bool small: false
    objectName: "elapsedChip"
    visible: (chip.view.elapsedText || "").length > 0
    height: small ? 24 : 30
    width: elapsedRow.implicitWidth + (small ? 14 : 18)
    radius: height / 2
    color: chip.view.elapsedFill || "transparent"
    border.width: 1
    border.color: chip.view.elapsedBorder || "transparent"
    Row {
        id: elapsedRow
        anchors.centerIn: parent
        spacing: 4
        PosIcon { width: parent.parent.small ? 14 : 18; height: width; name: "schedule"; color: chip.view.elapsedInk || Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
        PosText { objectName: "elapsedText"; text: chip.view.elapsedText || ""; color: chip.view.elapsedInk || Theme.inkMuted; font.pixelSize: parent.parent.small ? 12 : 16; font.weight: Font.ExtraBold; anchors.verticalCenter: parent.verticalCenter }
    }
}
