import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One entry of the settings overview: its icon, label and subtitle, a chevron, or a box while customizing.
Item {
    id: row
    property var entry: ({})
    // The overview state: customizing, tapEntry(id).
    property var overview: null
    property bool first: false
    objectName: "settingsEntry_" + (entry.id || "")
    // A subtitle wraps (to two lines at most) rather than lose its end.
    implicitHeight: Math.max(entry.subtitle && entry.subtitle.length > 0 ? 60 : 52, texts.implicitHeight + 20)
    height: implicitHeight
    opacity: entry.enabled === false ? 0.45 : 1

    Rectangle {
        visible: !row.first
        x: 56
        width: parent.width - 56
        height: 1
        color: Theme.border
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: 12
        color: Theme.ink
        opacity: rowMouse.pressed ? 0.08 : (rowMouse.containsMouse ? 0.04 : 0)
    }
    Rectangle {
        id: iconBox
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 32; height: 32; radius: 9
        color: Theme.softBackground(Theme.primary, Theme.dark)
        PosIcon {
            anchors.centerIn: parent
            width: 18; height: 18
            name: row.entry.icon || ""
            color: Theme.softForeground(Theme.primary, Theme.dark)
        }
    }
    Column {
        id: texts
        anchors.left: iconBox.right
        anchors.leftMargin: 12
        anchors.right: tail.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        PosText {
            width: parent.width
            text: row.entry.label || ""
            elide: Text.ElideRight
            font.pixelSize: 14
            font.weight: 600
        }
        PosText {
            objectName: "settingsSubtitle_" + (row.entry.id || "")
            width: parent.width
            visible: text.length > 0
            text: row.entry.subtitle || ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Theme.inkMuted
        }
    }
    Item {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 24; height: 24
        PosIcon {
            anchors.centerIn: parent
            visible: !row.overview.customizing
            width: 18; height: 18
            name: "chevron_right"
            color: Theme.inkFaint
        }
        Rectangle {
            objectName: "settingsBox_" + (row.entry.id || "")
            readonly property bool checked: row.entry.shown === true
            anchors.centerIn: parent
            visible: row.overview.customizing
            width: 20; height: 20; radius: 5
            color: checked ? Theme.primary : "transparent"
            border.width: checked ? 0 : 2
            border.color: Theme.inkFaint
            PosIcon {
                anchors.centerIn: parent
                visible: parent.checked
                width: 16; height: 16
                name: "check"
                color: "white"
            }
        }
    }
    MouseArea {
        id: rowMouse
        anchors.fill: parent
        enabled: row.entry.enabled !== false
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.overview.tapEntry(row.entry.id)
    }
}
