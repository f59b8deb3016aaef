import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The top bar's status control; with showLabel it reads "Status". Until the
// status dialog exists, a tap runs the More menu's "status" entry.
PosHeaderIconButton {
    id: root
    objectName: "systemStatusButton"
    property bool showLabel: false
    property QtObject actions: null

    tooltip: "Status"
    label: showLabel ? "Status" : ""
    icon: "monitor_heart"
    onTapped: if (root.actions) root.actions.dispatch("status")
}
