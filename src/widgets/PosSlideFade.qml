import QtQuick

// Entrance played once when the view first appears: after the delay the
// content fades in while rising 16 px to its place over 420 ms.
Item {
    id: root
    default property alias content: holder.data
    property int delay: 0
    property real progress: 0

    readonly property real total: Math.floor(delay) + 420
    readonly property real eased: {
        const t = Math.max(0, Math.min(1, (progress * total - Math.floor(delay)) / 420))
        return 1 - Math.pow(1 - t, 3)
    }

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Item {
        id: holder
        width: parent.width
        height: parent.height
        y: (1 - root.eased) * 16
        opacity: root.eased
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: root.total
        running: true
    }
}
