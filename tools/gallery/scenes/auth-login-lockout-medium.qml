import QtQuick
import "qrc:/screens"

// Locked out after repeated failures: the red notice with its clock-and-lock
// icon and the counting sign-in button.
LoginScreen {
    id: screen
    anchors.fill: parent
    Component.onCompleted: screen.form.startLoginCooldownSeconds(30)
}
