import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Any method but cash: its icon, title, the grand total and a help line.
Rectangle {
    id: root
    property QtObject state: null
    radius: 16
    color: Theme.surface
    border.color: Theme.border
    implicitHeight: column.implicitHeight + 40
    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 8
        PosIcon { width: 32; height: 32; name: root.state ? root.state.detailIcon : "payments"; color: Theme.primary }
        PosText { objectName: "detailTitle"; width: parent.width; text: root.state ? root.state.detailTitle : ""; font.pixelSize: 18; font.weight: Font.Bold; wrapMode: Text.Wrap }
        PosText { text: root.state ? root.state.grandTotalText : ""; font.pixelSize: 30; font.weight: Font.ExtraBold; color: Theme.primaryInk }
        PosText { width: parent.width; text: root.state ? root.state.detailHelp : ""; color: Theme.inkMuted; wrapMode: Text.Wrap }
    }
}
