import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A numbered section card: badge, title, counter and pill over its content.
Rectangle {
    id: root
    property int number: 0
    property string title: ""
    property string pill: ""
    property string counter: ""
    property bool counterMuted: false
    default property alias content: slot.data

    radius: 16
    color: Theme.surface
    border.color: Theme.border
    implicitHeight: headerRow.height + slot.childrenRect.height + 40

    Item {
        id: headerRow
        x: 14
        y: 14
        width: parent.width - 28
        height: Math.max(26, titleText.implicitHeight)
        Rectangle {
            id: badge
            width: 26
            height: 26
            radius: 13
            color: Theme.fillFor(Theme.primary)
            PosText { anchors.centerIn: parent; text: root.number; color: "white"; font.pixelSize: 12; font.weight: Font.Bold }
        }
        PosText {
            id: titleText
            anchors.left: badge.right
            anchors.leftMargin: 10
            anchors.right: extras.left
            anchors.rightMargin: 8
            anchors.verticalCenter: badge.verticalCenter
            text: root.title
            font.weight: Font.Bold
            font.pixelSize: 15
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            id: extras
            anchors.right: parent.right
            anchors.verticalCenter: badge.verticalCenter
            spacing: 6
            PosText {
                objectName: "sectionCounter"
                visible: root.counter.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.counter
                font.weight: Font.Bold
                color: root.counterMuted ? Theme.inkFaint : Theme.primary
            }
            Rectangle {
                objectName: "sectionPill"
                visible: root.pill.length > 0
                width: pillText.implicitWidth + 16
                height: 22
                radius: 11
                color: Theme.surfaceMuted
                PosText { id: pillText; anchors.centerIn: parent; text: root.pill; font.pixelSize: 11; font.weight: Font.Bold; color: Theme.inkMuted }
            }
        }
    }
    Item {
        id: slot
        x: 14
        anchors.top: headerRow.bottom
        anchors.topMargin: 12
        width: parent.width - 28
        height: childrenRect.height
    }
}
