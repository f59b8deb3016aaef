import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One lane: a coloured header with icon, title and count, and its tickets.
Rectangle {
    id: root
    // {key, title, accent, icon, count, entries}
    property var lane: ({})
    property var host: null
    property bool compact: false

    objectName: "laneColumn_" + (lane.key || "")
    radius: 16
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    clip: true

    Rectangle {
        width: parent.width
        height: 4
        color: root.lane.accent || Theme.primary
    }
    Item {
        id: header
        y: 4
        width: parent.width
        height: root.compact ? 46 : 58
        PosIcon {
            id: laneIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: root.compact ? 20 : 26; height: width
            name: root.lane.icon || "receipt"
            color: root.lane.accent || Theme.primary
        }
        PosText {
            objectName: "laneTitle"
            // The pill of tickets above takes the title's place, over no card.
            visible: !newAbove.visible
            anchors.left: laneIcon.right
            anchors.leftMargin: 8
            anchors.right: badge.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.lane.title || ""
            color: Theme.inkFor(root.lane.accent || Theme.primary, Theme.dark)
            font.pixelSize: root.compact ? 15 : 20
            font.weight: Font.ExtraBold
            font.letterSpacing: 1
            elide: Text.ElideRight
        }
        PosNewAbovePill {
            id: newAbove
            hold: listHold
            view: list
            overView: false
            anchors.left: laneIcon.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            widest: badge.x - 8 - x
        }
        Rectangle {
            id: badge
            objectName: "laneCount"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            height: root.compact ? 26 : 34
            width: Math.max(height, countText.implicitWidth + 16)
            radius: height / 2
            color: Theme.fillFor(root.lane.accent || Theme.primary)
            PosText {
                id: countText
                objectName: "laneCountText"
                anchors.centerIn: parent
                text: String(root.lane.count || 0)
                color: "white"
                font.pixelSize: root.compact ? 14 : 18
                font.weight: Font.Black
            }
        }
    }
    PosText {
        objectName: "laneEmpty"
        visible: (root.lane.count || 0) === 0
        anchors.centerIn: parent
        text: root.host ? root.host.emptyLabel : ""
        color: Theme.inkMuted
        font.pixelSize: root.compact ? 14 : 18
        font.weight: Font.Bold
    }
    PosRowHold { id: listHold; rows: list.model; view: list }
    ListView {
        id: list
        objectName: "laneList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        spacing: 12
        topMargin: 4
        bottomMargin: 12
        leftMargin: 10
        rightMargin: 10
        boundsBehavior: Flickable.StopAtBounds
        model: root.lane.model || null
        delegate: KitchenOrderCard {
            required entry
            // Gone from the lane, kept in its place until the list rests.
            required property bool leaving
            enabled: !leaving
            opacity: leaving ? 0.45 : 1
            width: list.width - 20
            density: root.compact ? "panel" : "board"
            host: root.host
        }
    }
}
