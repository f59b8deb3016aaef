import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The terminal's own printer.
SetupCard {
    id: root
    property QtObject state: null
    property color accent: Theme.primary
    readonly property bool selected: state ? state.builtInSelected : false
    readonly property bool busy: state ? state.builtInBusy : false

    borderColor: selected ? root.accent : Theme.border
    borderWidth: selected ? 2 : 1

    Column {
        width: parent.width
        spacing: 12
        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 44
                height: 44
                radius: 12
                color: Theme.softBackground(root.accent, Theme.dark)
                PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "print"; color: Theme.softForeground(root.accent, Theme.dark) }
            }
            Column {
                width: parent.width - 56
                spacing: 2
                PosText { width: parent.width; text: root.state ? root.state.builtInCardTitle : ""; font.pixelSize: 15; font.weight: 800; elide: Text.ElideRight }
                PosText {
                    width: parent.width
                    text: "Print using the paper roll inside this terminal. Load paper, select this printer, then tap Test print above."
                    font.pixelSize: 12
                    color: Theme.inkMuted
                    wrapMode: Text.Wrap
                }
            }
        }
        PosPrimaryButton {
            objectName: "builtInButton"
            width: parent.width
            color: root.accent
            text: root.busy ? "Connecting..." : (root.selected ? "Built-in printer selected" : "Use built-in printer")
            icon: root.selected ? "check" : "print"
            action: root.busy || root.selected ? null : function() { root.state.useBuiltIn() }
        }
    }
}
