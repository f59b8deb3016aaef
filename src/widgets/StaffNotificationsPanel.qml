import QtQuick
import Kovra.Kit
import Kovra.Alerts

// The staff alert inbox: today's and earlier alerts as cards, the unread
// line, Mark all read and Clear. Opened over the register as a side panel or
// a sheet, or embedded as the waiter app's notifications tab.
Item {
    id: root
    objectName: "staffNotificationsPanel"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    property bool embedded: false
    // Decided once, when opened: the overlay's own form for that window width.
    property bool sidePanel: false
    property string emptySubtitle: ""
    // Pictures without a register: the inbox as alert JSON forms.
    property var preview: undefined
    readonly property alias panelState: panelState
    // In the sheet form the panel draws the sheet itself.
    readonly property bool drawsOwnSheet: !embedded && !sidePanel

    implicitWidth: 440
    implicitHeight: drawsOwnSheet ? Overlays.sheetHeight(Window.height, 0, 0.97) : 640

    Component.onCompleted: {
        if (!embedded)
            sidePanel = Overlays.form(Window.width) === "panel"
        if (preview !== undefined)
            panelState.showPreview(preview)
    }

    StaffNotificationsPanelState {
        id: panelState
        controller: root.controller
        emptySubtitle: root.emptySubtitle
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.embedded ? plainFrame : root.sidePanel ? sideFrame : sheetFrame
    }

    Component {
        id: plainFrame
        Item {
            StaffNotificationsBody { anchors.fill: parent; panel: root }
        }
    }
    Component {
        id: sideFrame
        PosSidePanelShell {
            StaffNotificationsBody { panel: root }
        }
    }
    Component {
        id: sheetFrame
        PosMobileSheetFrame {
            StaffNotificationsBody { panel: root; implicitHeight: 400 }
        }
    }
}
