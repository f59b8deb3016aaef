import QtQuick

// Put inside a list (ListView or Flickable) over a keyed row model: while a
// finger or the mouse is down anywhere on the list, or the list moves, the
// rows keep their places (see PosRowModel). Takes only a passive grab, so the
// cards' buttons and the list's flick work as before.
PointHandler {
    id: root
    property QtObject rows: null
    readonly property bool busy: active || (parent !== null && parent.moving === true)
    onBusyChanged: if (rows) rows.touched = busy
    onRowsChanged: if (rows) rows.touched = busy
    Component.onDestruction: if (rows) rows.touched = false
}
