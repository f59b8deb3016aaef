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
    // A form (unsaved, askToLeave(), leave()) whose entries not saved yet are
    // dropped only after a yes: a tap beside the panel, Escape, Cancel and
    // the close button all come through leave().
    property QtObject leavingForm: null

    function leave() { if (root.leavingForm) root.leavingForm.askToLeave(); else Overlays.dismissFrom(root) }
    // Asked by the overlay before a tap beside or Escape closes the panel.
    function holdDismiss() {
        if (!root.leavingForm || !root.leavingForm.unsaved)
            return false
        root.leavingForm.askToLeave()
        return true
    }
    Connections {
        target: root.leavingForm
        ignoreUnknownSignals: true
        function onLeave() { Overlays.dismissFrom(root) }
    }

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
