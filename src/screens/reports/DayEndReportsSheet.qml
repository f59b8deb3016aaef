import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The day-end reports list: print today's report of one of seven types.
// A side panel or a handheld sheet, decided once when it opens.
Item {
    id: root
    objectName: "dayEndReportsSheet"
    property QtObject state: null
    readonly property bool drawsOwnSheet: !sidePanel
    property bool sidePanel: false

    implicitWidth: 440
    implicitHeight: sidePanel ? 640 : Overlays.sheetHeight(Window.height, 0, 0.97)

    Component.onCompleted: {
        sidePanel = Overlays.form(Window.width) === "panel"
        if (state)
            state.sidePanel = sidePanel
    }
    Connections {
        target: root.state
        function onPrinted() { Overlays.closeFrom(root, true) }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.sidePanel ? sideFrame : sheetFrame
    }
    Component {
        id: sideFrame
        PosSidePanelShell { DayEndReportsBody { list: root.state; onCloseRequested: Overlays.dismissFrom(root) } }
    }
    Component {
        id: sheetFrame
        PosMobileSheetFrame { DayEndReportsBody { implicitHeight: 400; list: root.state; onCloseRequested: Overlays.dismissFrom(root) } }
    }
}
