import QtQuick
import Kovra.Kit

// The history of status changes. rows: status_change_timeline::rows maps
// (from, to, note, actor, channel, date, last), drawn in the order given.
Column {
    id: root
    property var rows: []
    property color accent: "#7C3AED"
    spacing: 10
    readonly property color muted: Theme.dark ? "#94A3B8" : "#64748B"

    Repeater {
        model: root.rows
        delegate: Item {
            id: entry
            required property var modelData
            required property int index
            objectName: "statusChange_" + index
            width: root.width
            height: card.height

            // The rail: the dot, and the line down to the next row.
            Item {
                width: 18
                height: parent.height
                Rectangle {
                    objectName: "railLine"
                    visible: !entry.modelData.last
                    x: 8
                    y: 18
                    width: 2
                    height: parent.height - 8
                    color: Theme.alpha(root.accent, 0.28)
                }
                Rectangle {
                    x: 1
                    y: 4
                    width: 16
                    height: 16
                    radius: 8
                    color: Theme.alpha(root.accent, 0.35)
                }
                Rectangle {
                    x: 1
                    y: 4
                    width: 16
                    height: 16
                    radius: 8
                    color: root.accent
                    border.width: 2
                    border.color: Theme.dark ? "#111827" : "white"
                }
            }
            Rectangle {
                id: card
                x: 28
                width: parent.width - 28
                height: content.implicitHeight + 20
                radius: 12
                color: Theme.surface
                border.width: 1
                border.color: Theme.border
                Column {
                    id: content
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 6
                    Flow {
                        width: parent.width
                        spacing: 6
                        StatusChangeChip {
                            label: entry.modelData.from
                            background: Theme.dark ? "#1E293B" : "#F1F5F9"
                            foreground: root.muted
                        }
                        PosIcon { width: 14; height: 14; y: 3; name: "arrow_forward"; color: root.muted }
                        StatusChangeChip {
                            label: entry.modelData.to
                            background: Theme.alpha(root.accent, 0.12)
                            foreground: root.accent
                            strong: true
                        }
                    }
                    PosText {
                        visible: entry.modelData.note.length > 0
                        width: parent.width
                        text: entry.modelData.note
                        color: root.muted
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        PosText {
                            text: entry.modelData.actor
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                        StatusChangeChip {
                            visible: entry.modelData.channel.length > 0
                            label: entry.modelData.channel
                            icon: "devices"
                            background: Theme.alpha(root.accent, 0.10)
                            foreground: root.accent
                            dense: true
                        }
                        PosText {
                            text: entry.modelData.date
                            color: root.muted
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }
}
