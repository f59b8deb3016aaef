import QtQuick
import "qrc:/widgets"

// Sign out from the settings page asks first.
Item {
    Component.onCompleted: Dialogs.confirm({ title: "Sign out?",
        message: "You will need your email and password, or POS PIN, to sign in again.",
        confirmLabel: "Sign out", icon: "logout", destructive: true }, function(ok) {})
}
