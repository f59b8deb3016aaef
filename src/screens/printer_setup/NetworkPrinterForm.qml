import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The network printer: host, port and optional name, and Save.
SetupCard {
    id: root
    property QtObject state: null
    property color accent: Theme.primary
    readonly property bool saving: state ? state.savingNetwork : false

    Column {
        width: parent.width
        spacing: 12

        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                width: 40
                height: 40
                radius: 12
                color: Theme.softBackground(root.accent, Theme.dark)
                PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "lan"; color: Theme.softForeground(root.accent, Theme.dark) }
            }
            Column {
                width: parent.width - 52
                spacing: 2
                PosText { width: parent.width; text: L10n.text("printerLanTitle", L10n.revision); font.pixelSize: 15; font.weight: 800 }
                PosText { width: parent.width; text: L10n.text("printerLanHint", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.Wrap }
            }
        }

        Column {
            width: parent.width
            spacing: 4
            PosText { text: L10n.text("printerLanHost", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
            TextField {
                objectName: "hostField"
                width: parent.width
                enabled: !root.saving
                text: root.state ? root.state.host : ""
                placeholderText: "192.168.1.50"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                onTextEdited: root.state.host = text
            }
        }
        Row {
            width: parent.width
            spacing: 10
            Column {
                width: (parent.width - 10) / 3
                spacing: 4
                PosText { text: L10n.text("printerLanPort", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    objectName: "portField"
                    width: parent.width
                    enabled: !root.saving
                    text: root.state ? root.state.port : ""
                    placeholderText: "9100"
                    inputMethodHints: Qt.ImhDigitsOnly
                    onTextEdited: root.state.port = text
                }
            }
            Column {
                width: (parent.width - 10) * 2 / 3
                spacing: 4
                PosText { text: L10n.text("printerLanNameOptional", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    objectName: "nameField"
                    width: parent.width
                    enabled: !root.saving
                    text: root.state ? root.state.name : ""
                    placeholderText: L10n.text("printerLanNameHint", L10n.revision)
                    onTextEdited: root.state.name = text
                }
            }
        }
        // The refusal's line is kept free while it is away, so Save stays
        // under the pointer when it shows and when the port is mended; one
        // that wraps keeps its room until the form closes.
        Item {
            objectName: "portErrorArea"
            width: parent.width
            property real held: 0
            // An empty note still measures one line.
            height: Math.max(portNote.implicitHeight, held)
            onWidthChanged: held = 0

            PosFieldNote {
                id: portNote
                objectName: "portError"
                width: parent.width
                text: root.state ? root.state.portError : ""
                onImplicitHeightChanged: if (visible) parent.held = Math.max(parent.held, implicitHeight)
                onVisibleChanged: if (visible) parent.held = Math.max(parent.held, implicitHeight)
            }
        }
        WorkingButton {
            objectName: "saveLanButton"
            width: parent.width
            color: root.accent
            working: root.saving
            idleIcon: "save"
            text: root.saving ? L10n.text("commonSave", L10n.revision) : L10n.text("printerLanSave", L10n.revision)
            run: function() { root.state.saveNetwork() }
        }
    }
}
