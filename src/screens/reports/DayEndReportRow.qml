import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One report type of the day-end list: icon tile, title over description and
// Print (a small progress circle while it prints). The handheld tab's tiles
// show a print icon in place of the button.
Rectangle {
    id: root
    required property var type
    required property var list
    property bool compactAction: false
    // The list goes away with its sheet before the rows do.
    readonly property bool printing: list ? list.printing : false
    readonly property bool mine: list ? list.printingKey === type.key : false
    readonly property bool blocked: printing && !mine

    objectName: "report_" + type.key
    implicitHeight: Math.max(72, texts.implicitHeight + 28)
    radius: 14
    color: Theme.surface
    border.color: Theme.border
    opacity: blocked ? 0.55 : 1

    Rectangle {
        id: tile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 10
        color: Theme.softBackground(Theme.primary, Theme.dark)
        PosIcon {
            objectName: "reportIcon_" + root.type.key
            anchors.centerIn: parent
            width: 22
            height: 22
            name: root.type.icon
            color: Theme.primary
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: action.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PosText {
            width: parent.width
            text: root.type.title
            font.pixelSize: 15
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        PosText {
            width: parent.width
            text: root.type.description
            font.pixelSize: 12
            color: Theme.inkMuted
            wrapMode: Text.Wrap
        }
    }
    Item {
        id: action
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: root.compactAction ? 28 : printButton.implicitWidth
        height: 40
        PosSpinner {
            visible: root.mine
            anchors.centerIn: parent
            width: 20
            height: 20
            color: Theme.primary
        }
        PosDialogButton {
            id: printButton
            objectName: "print_" + root.type.key
            visible: !root.mine && !root.compactAction
            anchors.fill: parent
            kind: "tonal"
            text: L10n.text("commonPrint", L10n.revision)
            enabled: !root.printing
            onClicked: if (root.list) root.list.print(root.type.key)
        }
        PosIcon {
            visible: !root.mine && root.compactAction
            anchors.centerIn: parent
            width: 22
            height: 22
            name: "print"
            color: Theme.primary
        }
    }
    MouseArea {
        anchors.fill: parent
        z: -1
        enabled: !root.printing
        onClicked: if (root.list) root.list.print(root.type.key)
    }
}
