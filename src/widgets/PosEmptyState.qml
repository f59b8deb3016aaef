import QtQuick
import Kovra.Kit

// Placeholder for an empty or failed list. Its size follows the height its
// parent allows: give availableHeight when the slot is bounded; the default
// (-1) means unbounded and takes the large size.
Item {
    id: root

    property string icon: "inbox"
    property string title: ""
    property string message: ""
    property Component action: null
    property color accent: Theme.primary
    property real availableHeight: -1

    readonly property var tier: Kit.emptyState(availableHeight)
    readonly property bool bounded: availableHeight >= 0

    implicitWidth: 320
    implicitHeight: bounded ? Math.min(availableHeight, column.implicitHeight + 2 * tier.padding)
                            : column.implicitHeight + 2 * tier.padding

    Item {
        id: frame
        width: Math.min(320, root.width) - 2 * root.tier.padding
        height: column.implicitHeight
        anchors.centerIn: parent
        // Scaled down to fit a bounded slot, never up.
        scale: root.bounded ? Math.min(1, Math.max(0.01, (root.availableHeight - 2 * root.tier.padding)
                                                          / Math.max(1, column.implicitHeight))) : 1

        Column {
            id: column
            width: parent.width
            spacing: 0

            Item {
                width: parent.width
                height: root.tier.circle

                PosShadow {
                    visible: root.tier.circle > 40
                    x: circle.x - spread
                    y: circle.y - spread
                    width: circle.width + 2 * spread
                    height: circle.height + 2 * spread
                    radius: circle.width / 2
                    shadows: Theme.cardShadows(root.accent)
                }
                Rectangle {
                    id: circle
                    width: root.tier.circle
                    height: width
                    radius: width / 2
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: Theme.softBackground(root.accent, Theme.dark)
                    PosIcon {
                        anchors.centerIn: parent
                        width: root.tier.icon
                        height: width
                        name: root.icon
                        color: Theme.softForeground(root.accent, Theme.dark)
                    }
                }
            }
            Item { width: 1; height: root.tier.gap }
            PosText {
                width: parent.width
                text: root.title
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: root.tier.titleLines
                font.pixelSize: root.tier.largeTitle ? Theme.titleLarge.size : Theme.titleMedium.size
                font.weight: 800
                color: Theme.ink
            }
            Item {
                width: 1
                height: 8
                visible: messageText.visible
            }
            PosText {
                id: messageText
                visible: root.tier.messageLines > 0 && root.message.length > 0
                width: parent.width
                text: root.message
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: Math.max(1, root.tier.messageLines)
                font.pixelSize: Theme.bodyMedium.size
                lineHeight: Theme.bodyMedium.lineHeight
                color: Theme.bodyMedium.color
            }
            Item {
                width: 1
                height: 20
                visible: actionLoader.active
            }
            Loader {
                id: actionLoader
                active: root.action !== null && root.tier.showAction
                visible: active
                sourceComponent: root.action
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }
}
