import QtQuick
import "qrc:/widgets"

// The guest-store switch asking before it closes the store to guests.
Item {
    Component.onCompleted: Dialogs.confirm({ title: "Close store to guests?",
        message: "Storefront and kiosk will stop taking new orders. POS stays available.",
        confirmLabel: "Close to guests", icon: "store", destructive: true }, function(ok) {})
}
