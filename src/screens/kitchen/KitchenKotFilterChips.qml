import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One chip per KOT filter, in the user's order, with its ticket count; in a
// wrapping flow or in one row.
Item {
    id: root
    property var filters: null
    property bool compact: false
    property bool wrap: true
    readonly property var model: filters ? filters.chips : []

    implicitWidth: wrap ? flow.implicitWidth : row.implicitWidth
    implicitHeight: wrap ? flow.implicitHeight : row.implicitHeight
    height: implicitHeight

    Flow {
        id: flow
        visible: root.wrap
        width: root.width
        spacing: root.compact ? 6 : 8
        Repeater {
            model: root.wrap ? root.model : []
            KotChip {}
        }
    }
    Row {
        id: row
        visible: !root.wrap
        spacing: root.compact ? 6 : 8
        Repeater {
            model: root.wrap ? [] : root.model
            KotChip {}
        }
    }

    component KotChip: Rectangle {
        id: chip
        required property var modelData
        objectName: "kotChip_" + modelData.key
        height: root.compact ? 32 : 40
        width: content.implicitWidth + (root.compact ? 20 : 28)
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
                width: root.compact ? 7 : 8; height: width; radius: width / 2
                color: chip.modelData.ink
            }
            PosText {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.modelData.label
                color: chip.modelData.ink
                font.pixelSize: root.compact ? 12 : 14
                font.weight: Font.ExtraBold
            }
            PosText {
                objectName: "chipCount"
                visible: chip.modelData.count.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: chip.modelData.count
                color: chip.modelData.ink
                font.pixelSize: root.compact ? 12 : 14
                font.weight: Font.ExtraBold
            }
        }
        TapHandler { onTapped: root.filters.selectChip(chip.modelData.key) }
    }
}
