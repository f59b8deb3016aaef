import QtQuick
import "qrc:/screens"

// The sign-out confirmation over the lock screen.
LockScreen {
    anchors.fill: parent
    Component.onCompleted: lock.openSignOutConfirm()
}
