import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The top bar of a back-office page: optional back, title and subtitle, the
// trailing actions and a close button.
Item {
    id: root
    property string title: ""
    property string subtitle: ""
    property bool showBack: false
    property bool showClose: true
    default property alias trailing: trailingRow.data
    signal back()
    signal close()

    implicitHeight: 60

    Rectangle { anchors.fill: parent; color: Theme.surface }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    Row {
        x: root.showBack ? 8 : 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PosIconButton {
            objectName: "backButton"
            visible: root.showBack
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? 44 : 0
            height: 44
            icon: "chevron_left"
            iconSize: 24
            color: Theme.ink
            tooltip: L10n.text("commonBack", L10n.revision)
            onClicked: root.back()
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            PosText {
                objectName: "pageTitle"
                text: root.title
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
            PosText {
                objectName: "pageSubtitle"
                visible: root.subtitle.length > 0
                text: root.subtitle
                color: Theme.inkMuted
                font.pixelSize: 12
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Row { id: trailingRow; spacing: 4; anchors.verticalCenter: parent.verticalCenter }
        PosIconButton {
            objectName: "closeButton"
            visible: root.showClose
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            icon: "close"
            iconSize: 22
            color: Theme.ink
            tooltip: L10n.text("commonClose", L10n.revision)
            onClicked: root.close()
        }
    }
}
