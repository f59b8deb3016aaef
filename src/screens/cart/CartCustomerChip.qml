import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The customer of the ticket; a tap opens or closes the inline search.
Item {
    id: root
    property QtObject panelState: null
    property color accent: Theme.primary
    property bool mini: false

    readonly property bool hasCustomer: panelState ? panelState.hasCustomer : false
    implicitHeight: mini ? 40 : 44

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.hasCustomer ? Theme.softBackground(root.accent, Theme.dark) : Theme.surfaceMuted
        border.color: root.hasCustomer ? Theme.alpha(root.accent, 0.4) : Theme.border
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 10
        spacing: 8
        PosIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: root.hasCustomer ? "person" : "person_add"
            color: root.hasCustomer ? Theme.softForeground(root.accent, Theme.dark) : Theme.inkMuted
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 18 - (arrow.visible ? 26 : 0) - 8
            text: root.panelState ? root.panelState.customerLabel : ""
            elide: Text.ElideRight
            maximumLineCount: 1
            font.weight: Font.DemiBold
            color: root.hasCustomer ? Theme.softForeground(root.accent, Theme.dark) : Theme.inkMuted
        }
        PosIcon {
            id: arrow
            visible: !root.mini
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: root.panelState && root.panelState.searchOpen ? "expand_less" : "expand_more"
            color: Theme.inkMuted
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.panelState.toggleCustomerSearch()
    }
}
