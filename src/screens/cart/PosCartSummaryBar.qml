import QtQuick
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// The phone strip at the bottom: item count, total and "View cart".
Item {
    id: root
    property QtObject controller: PosController
    property color accentColor: Theme.primary
    signal tapped()
    readonly property alias barState: barState

    implicitHeight: 72

    PosCartSummaryBarState {
        id: barState
        controller: root.controller
    }

    PosBox {
        anchors.fill: parent
        topLeftRadius: 20
        topRightRadius: 20
        bottomLeftRadius: 0
        bottomRightRadius: 0
        color: Theme.surface
    }
    Rectangle { width: parent.width; height: 1; color: Theme.border; opacity: 0.6 }

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        PosIcon { width: 24; height: 24; name: "shopping_cart"; color: root.accentColor; anchors.verticalCenter: parent.verticalCenter }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            PosText { objectName: "summaryCount"; text: barState.countText; font.pixelSize: 13; color: Theme.inkMuted }
            PosText { objectName: "summaryTotal"; text: barState.totalText; font.pixelSize: 18; font.weight: Font.ExtraBold; color: Theme.inkFor(root.accentColor, Theme.dark) }
        }
    }
    Rectangle {
        objectName: "viewCart"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: viewRow.implicitWidth + 28
        height: 48
        radius: 14
        color: Theme.fillFor(root.accentColor)
        Row {
            id: viewRow
            anchors.centerIn: parent
            spacing: 6
            PosText { text: L10n.text("shellViewCart", L10n.revision); color: "white"; font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
            PosIcon { width: 18; height: 18; name: "arrow_forward"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea { anchors.fill: parent; onClicked: root.tapped() }
    }
}
