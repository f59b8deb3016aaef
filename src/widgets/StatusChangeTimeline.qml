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

            // The rail: the dot with its glow, and the line down to the row's end.
            Item {
                objectName: "rail"
                width: 18
                height: parent.height
                Rectangle {
                    objectName: "railLine"
                    visible: !entry.modelData.last
                    x: 8
                    y: 18
                    width: 2
                    height: Math.max(0, parent.height - y)
                    color: Theme.alpha(root.accent, 0.28)
                }
                // A soft glow: two fading halos around the dot.
                Rectangle {
                    x: 0
                    y: 3
                    width: 18
                    height: 18
                    radius: 9
                    color: Theme.alpha(root.accent, 0.12)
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
                    objectName: "railDot"
                    x: 3
                    y: 6
                    width: 12
                    height: 12
                    radius: 6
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
                    // 8 px between its parts, 4 px between its lines: each part
                    // carries the other 4 px on its right.
                    Flow {
                        objectName: "metaLine"
                        width: parent.width + 4
                        spacing: 4
                        PosText {
                            rightPadding: 4
                            text: entry.modelData.actor
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                        Item {
                            objectName: "channelChip"
                            visible: entry.modelData.channel.length > 0
                            width: channelChip.implicitWidth + 4
                            height: channelChip.implicitHeight
                            StatusChangeChip {
                                id: channelChip
                                label: entry.modelData.channel
                                icon: "devices"
                                background: Theme.alpha(root.accent, 0.10)
                                foreground: root.accent
                                dense: true
                            }
                        }
                        PosText {
                            rightPadding: 4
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
