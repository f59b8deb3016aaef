import QtQuick
import Kovra.Kit

// Orders that came above the cards a list shows (its PosRowHold keeps those
// cards in place): they wait there, out of the way of the next tap, until
// asked for. Placed over the top of the list.
Rectangle {
    id: root
    objectName: "newAbove"
    // The list's PosRowHold.
    property QtObject hold: null
    // The list it counts for; hidden with it.
    property Item view: null

    visible: hold !== null && hold.newAbove > 0 && (view === null || view.visible)
    anchors.horizontalCenter: view ? view.horizontalCenter : undefined
    anchors.top: view ? view.top : undefined
    anchors.topMargin: 8
    // A narrow list (a kitchen lane) shortens the text rather than the pill overflowing it.
    readonly property real widest: view ? view.width - 8 : Infinity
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
