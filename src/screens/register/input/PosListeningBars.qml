import QtQuick
import Kovra.Kit
import Kovra.Input

// Five animated bars (one cycle per 1680 ms) with a soft pulse behind them
// when the area is large enough.
Item {
    id: root
    property bool active: true
    property color color: Theme.primary
    property int bars: 5
    property real barHeight: 16
    property real t: 0

    readonly property real barWidth: ListeningBars.barWidth(barHeight)
    readonly property real gap: ListeningBars.gap(barHeight)
    readonly property real naturalWidth: ListeningBars.naturalWidth(barHeight, bars)
    readonly property real shortSide: Math.min(width, height)

    implicitWidth: naturalWidth
    implicitHeight: barHeight

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 1680
        loops: Animation.Infinite
        running: root.active && root.visible
    }

    Rectangle {
        visible: root.shortSide >= 28
        readonly property real p: ListeningBars.pulse(root.t)
        width: 2 * root.shortSide * (0.34 + 0.08 * p)
        height: width
        radius: width / 2
        anchors.centerIn: parent
        color: root.color
        opacity: (1 - 0.35 * p) * 0.16
    }

    Repeater {
        model: root.bars
        delegate: Item {
            required property int index
            readonly property real level: ListeningBars.level(root.t, index)
            readonly property real h: Math.max(level * Math.min(root.barHeight, root.height), root.barWidth)
            x: root.width / 2 - root.naturalWidth / 2 + index * (root.barWidth + root.gap)
            y: (root.height - h) / 2
            width: root.barWidth
            height: h
            Rectangle {
                anchors.fill: parent
                anchors.margins: -1
                radius: width / 2
                color: root.color
                opacity: 0.28
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: root.color
            }
        }
    }
}
