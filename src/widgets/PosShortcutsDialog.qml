import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// "Keyboard shortcuts": the register's keys as key caps with a title and a
// description each, and a note that USB scanners need no setup.
PosDialogShell {
    id: root
    objectName: "shortcutsDialog"
    // [{keyLabel, badges, title, description}], built as the dialog opens.
    property var rows: shortcuts.rows

    PosShortcutsHelpState { id: shortcuts }

    title: L10n.text("shortcutsTitle", L10n.revision)
    subtitle: L10n.text("shortcutsSubtitle", L10n.revision)
    icon: "keyboard"
    maxWidth: 420

    Column {
        width: parent.width
        spacing: 6
        Repeater {
            model: root.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "shortcutRow" + index
                width: parent.width
                height: Math.max(keys.implicitHeight, texts.implicitHeight) + 16
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: Theme.border
                Flow {
                    id: keys
                    x: 10
                    width: Math.min(150, parent.width * 0.42)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Repeater {
                        model: row.modelData.badges
                        delegate: Row {
                            required property string modelData
                            required property int index
                            spacing: 4
                            PosText {
                                visible: index > 0
                                anchors.verticalCenter: parent.verticalCenter
                                text: "/"
                                font.pixelSize: 11
                                color: Theme.inkFaint
                            }
                            PosKeyBadge { objectName: "keyBadge"; label: modelData }
                        }
                    }
                }
                Column {
                    id: texts
                    anchors.left: keys.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    PosText {
                        width: parent.width
                        text: row.modelData.title
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    PosText {
                        width: parent.width
                        text: row.modelData.description
                        font.pixelSize: 12
                        color: Theme.inkMuted
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        Item { width: 1; height: 6 }
        Rectangle {
            width: parent.width
            height: note.implicitHeight + 20
            radius: 12
            color: Theme.softBackground(Theme.primary, Theme.dark)
            Row {
                id: note
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                spacing: 10
                PosIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    name: "qr_code_scanner"
                    color: Theme.softForeground(Theme.primary, Theme.dark)
                }
                PosText {
                    width: parent.width - 30
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.text("menuBarcodeTooltip", L10n.revision)
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.softForeground(Theme.primary, Theme.dark)
                }
            }
        }
    }

    footer: PosDialogButton {
        objectName: "shortcutsGotIt"
        width: parent ? parent.width : 0
        height: Math.max(48, implicitHeight)
        kind: "filled"
        text: L10n.text("shortcutsGotIt", L10n.revision)
        onClicked: Overlays.closeFrom(root, true)
    }
}
