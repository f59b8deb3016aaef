import QtQuick
import Kovra.Kit
import Kovra.Kitchen
import "qrc:/widgets"

// A row of filter controls that scrolls sideways by dragging (touch or
// mouse); while a pointer hovers, chevrons nudge it by a step.
Item {
    id: root
    default property alias content: row.data
    implicitHeight: Math.max(row.implicitHeight, 32)

    KitchenFilterCarouselState {
        id: carousel
        offset: view.contentX
        maxExtent: view.contentWidth - view.width
    }
    HoverHandler { onHoveredChanged: carousel.hovering = hovered }

    PosIconButton {
        id: back
        objectName: "carouselBack"
        z: 2
        visible: carousel.showBack
        width: 28
        height: 28
        background: Theme.surface
        anchors.verticalCenter: parent.verticalCenter
        icon: "chevron_left"
        color: Theme.inkMuted
        tooltip: "Previous filters"
        onClicked: nudge.go(false)
    }
    Flickable {
        id: view
        objectName: "carouselView"
        // The chevrons lie over the row's ends, so showing them never
        // changes how far the row scrolls.
        anchors.fill: parent
        contentWidth: row.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Mouse drags scroll the row like touch drags do.
        pressDelay: 0
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
        NumberAnimation on contentX {
            id: nudge
            running: false
            duration: 220
            easing.type: Easing.OutCubic
            function go(forwardStep) { stop(); to = carousel.nudgeTarget(forwardStep); start() }
        }
    }
    PosIconButton {
        id: forward
        objectName: "carouselForward"
        z: 2
        visible: carousel.showForward
        width: 28
        height: 28
        background: Theme.surface
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        icon: "chevron_right"
        color: Theme.inkMuted
        tooltip: "More filters"
        onClicked: nudge.go(true)
    }
}
