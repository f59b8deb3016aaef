import QtQuick
import Kovra.Kit
import Kovra.Catalog

// A pill with the type's mark and a short label; an empty box when the type is blank.
Item {
    id: root

    property string itemType: ""

    readonly property var rule: ItemTypes.badge(itemType, Theme.dark)

    implicitWidth: rule.visible ? row.implicitWidth + 5 : 0
    implicitHeight: rule.visible ? row.implicitHeight + 2 : 0
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        visible: root.rule.visible
        radius: height / 2
        color: root.rule.visible ? root.rule.fill : "transparent"
        border.width: 1
        border.color: root.rule.visible ? root.rule.border : "transparent"
    }
    Row {
        id: row
        visible: root.rule.visible
        x: 2
        y: 1
        spacing: 2
        PosItemTypeMark {
            anchors.verticalCenter: parent.verticalCenter
            itemType: root.itemType
            size: 9
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 32)
            text: root.rule.visible ? root.rule.label : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 9
            font.weight: 800
            font.letterSpacing: 0.1
            lineHeight: 1.1
            color: root.rule.visible ? root.rule.text : "transparent"
        }
    }
}
