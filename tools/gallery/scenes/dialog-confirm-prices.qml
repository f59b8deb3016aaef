import QtQuick
import "qrc:/widgets"

// A notice on the confirm dialog: nothing to decline, so no cancel.
Item {
    Component.onCompleted: Dialogs.confirm({ title: "Prices changed",
        message: "Prices changed since this ticket was held:\n\n1× Garlic Bread: $5.50 → $6.25 each\n\nTotal now: $7.42",
        confirmLabel: "OK", cancelLabel: "" }, function(ok) {})
}
