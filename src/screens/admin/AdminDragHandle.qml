import QtQuick

// A reorder handle for a tile of a ListView. The handle keeps the mouse to
// itself (a mouse drag would otherwise scroll the list and strand the tile
// half-moved); a drop reports (from, to) with the moved tile counted in place.
MouseArea {
    id: handle
    required property Item tileItem
    required property ListView listView
    required property int at
    signal moved(int from, int to)

    preventStealing: true
    cursorShape: Qt.SizeVerCursor
    property real startY: 0

    function finish(drop) {
        const steps = Math.round(tileItem.dragY / (tileItem.height + listView.spacing))
        const to = Math.max(0, Math.min(listView.count - 1, handle.at + steps))
        tileItem.dragY = 0
        listView.interactive = true
        if (drop && to !== handle.at)
            handle.moved(handle.at, to > handle.at ? to + 1 : to)
    }

    onPressed: function(mouse) {
        listView.interactive = false
        startY = mapToItem(listView, 0, mouse.y).y
    }
    onPositionChanged: function(mouse) { tileItem.dragY = mapToItem(listView, 0, mouse.y).y - startY }
    onReleased: finish(true)
    onCanceled: finish(false)
}
