import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The frame of the about and legal sheets, shown as bottom sheets: 720 wide
// with a thin border on windows from 900 px, else the full width; header
// tile, title over subtitle, a close button, a divider and the scrolling body.
Item {
    id: root
    property color accent: Theme.primary
    property string icon: "info_outline"
    property string title: ""
    property string subtitle: ""
    default property alias body: bodyColumn.data
    // Sized by the window, not by the sheet it sits in.
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property real windowHeight: Window.height > 0 ? Window.height : height
    readonly property bool wide: windowWidth >= 900
    readonly property real sheetWidth: sheetWidthIn(windowWidth)
    readonly property real maxHeight: Overlays.sheetHeight(windowHeight, 0)
    // The sheet host draws no surface of its own behind this frame.
    readonly property bool drawsOwnSheet: true

    function sheetWidthIn(available) { return available >= 900 ? Math.min(720, available) : available }

    implicitWidth: sheetWidth
    implicitHeight: Math.min(maxHeight, header.height + 1 + bodyColumn.implicitHeight + 40)

    Rectangle {
        id: sheet
        objectName: "sheetFrame"
        width: Math.min(root.width, root.sheetWidth)
        height: Math.min(root.height, root.implicitHeight)
        x: (root.width - width) / 2
        y: root.height - height
        color: Theme.surface
        radius: 24
        border.width: root.wide ? 1 : 0
        border.color: Theme.border
        // Square lower corners.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 24
            color: Theme.surface
            border.width: 0
        }
        // No press-catcher here: the sheet's drag handler takes the presses
        // that no control does, so they neither reach the barrier nor stop a
        // drag by the header.

        Item {
            id: header
            width: parent.width
            height: 72
            Rectangle {
                id: tile
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40; radius: 12
                color: Theme.softBackground(root.accent, Theme.dark)
                PosIcon {
                    anchors.centerIn: parent
                    width: 22; height: 22
                    name: root.icon
                    color: Theme.softForeground(root.accent, Theme.dark)
                }
            }
            Column {
                anchors.left: tile.right
                anchors.leftMargin: 12
                anchors.right: close.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                PosText {
                    width: parent.width
                    text: root.title
                    font.pixelSize: 17
                    font.weight: Font.Black
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PosText {
                    width: parent.width
                    text: root.subtitle
                    font.pixelSize: 12
                    color: Theme.inkMuted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            PosIconButton {
                id: close
                objectName: "sheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                color: Theme.ink
                onClicked: Overlays.dismissFrom(root)
            }
        }
        Rectangle { id: divider; anchors.top: header.bottom; width: parent.width; height: 1; color: Theme.border }
        Flickable {
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: bodyColumn.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: bodyColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
            }
        }
    }
}
