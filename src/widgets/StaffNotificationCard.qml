import QtQuick
import QtQuick.Controls
import Kovra.Kit

// One inbox alert. Only a right-to-left swipe removes it (it uncovers the red
// delete strip at the right edge); so does the close button.
SwipeDelegate {
    id: card
    objectName: "notificationCard"

    required property var modelData
    readonly property color tone: modelData.color
    readonly property bool unread: !modelData.isRead
    signal dismissed(string alertId)

    padding: 0
    topPadding: 0
    bottomPadding: 0
    leftPadding: 0
    rightPadding: 0
    implicitHeight: content.implicitHeight + 24
    hoverEnabled: false

    swipe.right: Rectangle {
        objectName: "notificationSwipeStrip"
        width: parent.width
        height: parent.height
        radius: 16
        color: Theme.statusColors("cancelled").fg
        PosIcon {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            name: "delete"
            color: "white"
        }
    }
    swipe.onCompleted: card.dismissed(card.modelData.id)

    background: Item {
        PosShadow {
            anchors.fill: parent
            anchors.margins: -spread
            radius: 16
            shadows: Theme.cardShadows()
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Theme.surface
            border.width: 1
            border.color: card.unread ? card.tone : Theme.border
        }
    }

    contentItem: Item {
        implicitHeight: content.implicitHeight
        Row {
            id: content
            x: 12
            y: 12
            width: card.width - 24
            spacing: 12

            Rectangle {
                id: tile
                width: 40
                height: 40
                radius: 12
                color: Theme.alpha(card.tone, card.unread ? 0.18 : 0.10)
                PosIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: card.modelData.icon
                    color: card.tone
                }
            }

            Column {
                width: content.width - tile.width - closeButton.width - 2 * content.spacing
                spacing: 4
                Row {
                    width: parent.width
                    spacing: 6
                    PosText {
                        objectName: "notificationTitle"
                        width: parent.width - timeText.width - (dot.visible ? dot.width + 6 : 0) - 6
                        text: card.modelData.title
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    PosText {
                        id: timeText
                        objectName: "notificationTime"
                        text: card.modelData.timeText
                        color: card.unread ? Theme.inkFor(card.tone, Theme.dark) : Theme.inkFaint
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        id: dot
                        objectName: "notificationUnreadDot"
                        visible: card.unread
                        anchors.verticalCenter: timeText.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: card.tone
                    }
                }
                PosText {
                    width: parent.width
                    text: card.modelData.body
                    color: card.unread ? Theme.ink : Theme.inkMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    visible: card.modelData.priority || card.modelData.tableName.length > 0
                    Repeater {
                        model: [
                            card.modelData.priority ? L10n.text("marketplacePriorityChip", L10n.revision) : "",
                            card.modelData.tableName
                        ]
                        delegate: Rectangle {
                            required property string modelData
                            visible: modelData.length > 0
                            width: chipLabel.implicitWidth + 14
                            height: 22
                            radius: 11
                            color: Theme.alpha(card.tone, card.unread ? 0.18 : 0.10)
                            PosText {
                                id: chipLabel
                                anchors.centerIn: parent
                                text: parent.modelData
                                color: Theme.readableOn(card.tone, Qt.tint(Theme.surface, parent.color))
                                font.pixelSize: 11
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }

            PosIconButton {
                id: closeButton
                objectName: "notificationClose"
                width: 28
                height: 28
                iconSize: 16
                icon: "close"
                color: Theme.inkFaint
                tooltip: L10n.text("commonClear", L10n.revision)
                onClicked: card.dismissed(card.modelData.id)
            }
        }
    }
}
