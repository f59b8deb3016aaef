import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Opening a shift on demand.
ShiftDialogFrame {
    id: root
    objectName: "openShiftDialog"
    property QtObject state: null
    maxWidth: 420
    heightShare: 0.9

    Component.onCompleted: Qt.callLater(function() { if (fields) fields.focusAmount() })
    Connections {
        target: root.state
        function onOpened() { Overlays.closeFrom(root, true) }
        function onShiftOpenElsewhere() { Overlays.closeFrom(root, false) }
    }

    header: ShiftHeaderBand {
        tone: "success"
        icon: "lock_open"
        iconColor: "#047857"
        title: root.state ? root.state.title : ""
        subtitle: root.state ? root.state.subtitle : ""
    }
    ShiftOpenFields {
        id: fields
        width: parent ? parent.width : 0
        form: root.state
    }
    footer: ShiftFooterButtons {
        actionText: L10n.text("opsOpenShift", L10n.revision)
        busyText: L10n.text("shiftOpening", L10n.revision)
        actionIcon: "play_arrow"
        fill: "#16A34A"
        disabledAlpha: 0.55
        busy: root.state ? root.state.busy : false
        onCancelled: Overlays.closeFrom(root, false)
        onActivated: root.state.submit()
    }
}
