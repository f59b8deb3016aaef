import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Header and list of the day-end reports.
Item {
    id: body
    required property var list
    signal closeRequested()

    implicitWidth: 440
    implicitHeight: 600

    Row {
        id: head
        x: 16
        y: 16
        width: body.width - 32
        spacing: 12
        Rectangle {
            id: headTile
            width: 44
            height: 44
            radius: 12
            color: Theme.softBackground(Theme.primary, Theme.dark)
            PosIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: "print"
                color: Theme.softForeground(Theme.primary, Theme.dark)
            }
        }
        Column {
            width: parent.width - headTile.width - closeButton.width - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            PosText {
                width: parent.width
                text: L10n.text("reportsTitle", L10n.revision)
                font.pixelSize: 20
                font.weight: Font.ExtraBold
            }
            PosText {
                width: parent.width
                text: L10n.text("reportsSubtitle", L10n.revision)
                font.pixelSize: 13
                color: Theme.inkMuted
                wrapMode: Text.Wrap
            }
        }
        PosIconButton {
            id: closeButton
            objectName: "dayEndClose"
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            color: Theme.inkMuted
            tooltip: L10n.text("commonClose", L10n.revision)
            enabled: !!body.list && !body.list.printing
            opacity: enabled ? 1 : 0.4
            onClicked: body.closeRequested()
        }
    }

    ListView {
        anchors.top: head.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        spacing: 10
        model: body.list ? body.list.types : []
        bottomMargin: 16
        delegate: DayEndReportRow {
            required property var modelData
            x: 16
            width: ListView.view.width - 32
            type: modelData
            list: body.list
        }
    }
}
