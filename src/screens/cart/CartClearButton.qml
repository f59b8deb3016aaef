import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Clear ticket: red while there is something to clear, grey otherwise.
Item {
    id: root
    property QtObject panelState: null
    readonly property bool active: panelState ? panelState.canClear : false
    readonly property var colors: (Theme.dark, Theme.statusColors("cancelled"))
    objectName: "clearTicket"
    width: 44
    height: 44

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.active ? root.colors.bg : Theme.surfaceMuted
    }
    PosIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        name: "delete"
        color: root.active ? root.colors.fg : Theme.inkFaint
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.active
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.panelState.clearTicket()
    }
    PosToolTip {
        hovered: mouse.containsMouse
        text: L10n.text("cartClearTooltip", L10n.revision)
    }
}
