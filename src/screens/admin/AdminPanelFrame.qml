import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The frame of a back-office panel: the side panel shell from 960 px, else
// a sheet at most 560 px wide and 90 % of the sheet height.
Item {
    id: root
    property bool sidePanel: true
    default property alias content: holder.data
    readonly property bool drawsOwnSheet: !sidePanel

    implicitWidth: 560
    implicitHeight: sidePanel ? 600 : Overlays.sheetHeight(Window.height, 0, 0.9)

    PosSidePanelShell {
        visible: root.sidePanel
        anchors.fill: parent
        Item { id: sideSlot; anchors.fill: parent }
    }
    PosMobileSheetFrame {
        visible: !root.sidePanel
        anchors.fill: parent
        factor: 0.9
        Item { id: sheetSlot; anchors.fill: parent }
    }
    Item {
        id: holder
        parent: root.sidePanel ? sideSlot : sheetSlot
        anchors.fill: parent
    }
}
