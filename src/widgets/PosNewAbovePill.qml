import QtQuick
import Kovra.Kit

// Orders that arrived above the cards a list shows while it was away from its
// top (or under a finger): its PosRowHold keeps them out, so nothing in view
// moves, until the list is back at its top or this is tapped. Placed over the
// top of the list, unless overView is off and the list's owner places it.
Rectangle {
    id: root
    objectName: "newAbove"
    // The list's PosRowHold.
    property QtObject hold: null
    // The list it counts for; hidden with it.
    property Item view: null
    property bool overView: true

    visible: hold !== null && hold.newAbove > 0 && (view === null || view.visible)
    anchors.horizontalCenter: overView && view ? view.horizontalCenter : undefined
    anchors.top: overView && view ? view.top : undefined
    anchors.topMargin: 8
    // A narrow place (a kitchen lane) shortens the text rather than the pill overflowing it.
    property real widest: view ? view.width - 8 : Infinity
    width: Math.min(newAboveRow.implicitWidth + 28, widest)
    height: 34
    radius: 17
    z: 2
    color: Theme.fillFor(Theme.primary)
    Row {
        id: newAboveRow
        anchors.centerIn: parent
        spacing: 6
        PosIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "arrow_upward"; color: "white" }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.widest - 28 - 22)
            elide: Text.ElideRight
            text: !root.hold ? "" : root.hold.newAbove === 1 ? L10n.text("ordersNewAboveOne", L10n.revision)
                                                             : L10n.text("ordersNewAbove", L10n.revision, { count: root.hold.newAbove })
            color: "white"
            font.pixelSize: 13
            font.weight: 700
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.hold.showNewAbove()
    }
}
