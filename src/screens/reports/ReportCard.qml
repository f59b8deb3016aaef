import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A full-width rounded card of the reports page, its title above its body.
Rectangle {
    id: root
    property string title: ""
    property string icon: ""
    property bool busy: false
    default property alias body: bodyColumn.data
    readonly property color muted: Theme.dark ? "#94A3B8" : "#64748B"
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: Theme.dark ? "#111827" : "white"
    border.color: Theme.dark ? "#334155" : "#E2E8F0"

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        Row {
            width: parent.width
            spacing: 8
            PosIcon {
                objectName: "reportCardIcon"
                visible: root.icon.length > 0
                name: root.icon
                width: 18
                height: 18
                color: Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
            PosText {
                width: parent.width - (root.icon.length > 0 ? 26 : 0) - (root.busy ? 22 : 0)
                text: root.title
                font.pixelSize: 15
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
            PosSpinner {
                visible: root.busy
                width: 14
                height: 14
                color: Theme.primary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Column {
            id: bodyColumn
            width: parent.width
            spacing: 8
        }
    }
}
