import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Frame of the payment sheets: a modal card on windows at least 700 px wide,
// else a full-screen page. The card swallows taps so only the barrier closes.
Item {
    id: root
    property real maxCardWidth: 940
    property real maxCardHeight: 780
    property real widthMargin: 28
    property real heightMargin: 40
    property real pageBreakpoint: 700
    readonly property bool page: width < pageBreakpoint
    default property alias content: cardContent.data

    Rectangle {
        id: card
        readonly property real w: root.page ? root.width : Math.min(root.width - root.widthMargin, root.maxCardWidth)
        readonly property real h: root.page ? root.height : Math.min(root.height - root.heightMargin, root.maxCardHeight)
        width: Math.max(0, w)
        height: Math.max(0, h)
        anchors.centerIn: parent
        radius: root.page ? 0 : 22
        color: Theme.surface
        clip: true
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Item {
            id: cardContent
            anchors.fill: parent
        }
    }
}
