import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A KOT filter's chip: its dot, label and ticket count; a tap selects it.
Rectangle {
    id: chip
    property bool compact: false
    // The KOT filters (selectChip(key)).
    property var filters: null
    required property var modelData
    objectName: "kotChip_" + modelData.key
    height: chip.compact ? 32 : 40
    width: content.implicitWidth + (chip.compact ? 20 : 28)
    radius: height / 2
    color: modelData.fill
    border.width: 1
    border.color: modelData.border
    Behavior on color { ColorAnimation { duration: 180 } }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: chip.compact ? 7 : 8; height: width; radius: width / 2
            color: chip.modelData.ink
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.modelData.label
            color: chip.modelData.ink
            font.pixelSize: chip.compact ? 12 : 14
            font.weight: Font.ExtraBold
        }
        PosText {
            objectName: "chipCount"
            visible: chip.modelData.count.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: chip.modelData.count
            color: chip.modelData.ink
            font.pixelSize: chip.compact ? 12 : 14
            font.weight: Font.ExtraBold
        }
    }
    TapHandler { onTapped: chip.filters.selectChip(chip.modelData.key) }
}
