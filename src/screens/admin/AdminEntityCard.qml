import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// An icon tile, a title and an optional subtitle; at the end a trailing
// control, else a chevron when the card can be tapped.
AdminSurfaceCard {
    id: root
    property string title: ""
    property string subtitle: ""
    property string icon: "info_outline"
    property Component trailing: null
    readonly property bool hasSubtitle: subtitle.trim().length > 0

    padding: 14
    implicitHeight: Math.max(48, textColumn.implicitHeight) + 28

    Row {
        width: parent.width
        height: parent.height
        spacing: 12
        Item {
            width: 48
            height: 48
            anchors.verticalCenter: parent.verticalCenter
            PosBox {
                anchors.fill: parent
                radius: 14
                color: Theme.dark ? "#1E293B" : "#F1F5F9"
                borderWidth: 1
                borderColor: Theme.border
            }
            PosIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: root.icon
                color: Theme.primary
            }
        }
        Column {
            id: textColumn
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 60 - endSlot.width - (endSlot.width > 0 ? 8 : 0)
            spacing: 3
            PosText {
                width: parent.width
                text: root.title
                font.pixelSize: 16
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PosText {
                visible: root.hasSubtitle
                width: parent.width
                text: root.subtitle
                color: Theme.inkMuted
                font.pixelSize: 13
                lineHeight: 1.25
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Item {
            id: endSlot
            anchors.verticalCenter: parent.verticalCenter
            width: trailingLoader.item ? trailingLoader.item.implicitWidth : (root.tappable ? 22 : 0)
            height: Math.max(22, trailingLoader.item ? trailingLoader.item.implicitHeight : 0)
            Loader {
                id: trailingLoader
                anchors.centerIn: parent
                sourceComponent: root.trailing
            }
            PosIcon {
                objectName: "chevron"
                visible: !root.trailing && root.tappable
                anchors.centerIn: parent
                width: 22
                height: 22
                name: "chevron_right"
                color: Theme.inkFaint
            }
        }
    }
}
