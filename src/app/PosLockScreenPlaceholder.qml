import QtQuick

// The lock screen until the sign-in subsystem brings its own: opaque, so
// nothing of the register shows through.
PosScreenPlaceholder {
    objectName: "lockScreen"
    screenName: "LockScreen"
    phaseName: Router.phaseName
}
