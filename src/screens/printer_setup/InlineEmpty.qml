import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A centred pane: an icon in a soft circle, a title, a message and a button.
Column {
    id: root
    property color accent: Theme.primary
    property string icon: "info_outline"
    property string title: ""
    property string message: ""
    property string buttonLabel: ""
    property string buttonIcon: ""
    property string buttonName: ""
    signal triggered()

    topPadding: 18
    bottomPadding: 18
    spacing: 10

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 56
        height: 56
        radius: 28
        color: Theme.softBackground(root.accent, Theme.dark)
        PosIcon { anchors.centerIn: parent; width: 28; height: 28; name: root.icon; color: Theme.softForeground(root.accent, Theme.dark) }
    }
    PosText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.title
        font.pixelSize: 15
        font.weight: 800
        wrapMode: Text.Wrap
    }
    PosText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.message
        font.pixelSize: 13
        color: Theme.inkMuted
        wrapMode: Text.Wrap
    }
    PosPrimaryButton {
        objectName: root.buttonName
        anchors.horizontalCenter: parent.horizontalCenter
        // Wide enough to keep its label.
        width: Math.min(root.width, 200)
        color: root.accent
        text: root.buttonLabel
        icon: root.buttonIcon
        action: function() { root.triggered() }
    }
}
