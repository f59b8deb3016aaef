import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Icon, title, a two-line subtitle and a close button.
Item {
    id: root
    property string icon: "payments"
    property string title: ""
    property string subtitle: ""
    property bool closeEnabled: true
    property color accent: Theme.payAccent
    signal closeClicked()
    implicitHeight: 72

    Rectangle {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 12
        color: Theme.softBackground(root.accent, Theme.dark)
        PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: root.icon; color: Theme.softForeground(root.accent, Theme.dark) }
    }
    Column {
        x: 72
        width: parent.width - 72 - 56
        anchors.verticalCenter: parent.verticalCenter
        PosText { width: parent.width; text: root.title; font.pixelSize: 18; font.weight: Font.ExtraBold; elide: Text.ElideRight }
        PosText {
            objectName: "sheetSubtitle"
            visible: text.length > 0
            width: parent.width
            text: root.subtitle
            color: Theme.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    PosIconButton {
        objectName: "sheetClose"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        icon: "close"
        tooltip: L10n.text("commonClose", L10n.revision)
        opacity: root.closeEnabled ? 1 : 0.4
        onClicked: if (root.closeEnabled) root.closeClicked()
    }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
}
