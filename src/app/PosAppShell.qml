import QtQuick
import QtQuick.Controls.Material
import "qrc:/widgets"
import "qrc:/theme"
import Kovra.Kit

// Everything inside the window: the page colour, the screen of the current
// phase with the dialogs opened over it, while locked, the lock screen on a
// layer that takes every pointer and key event, and above all of it the
// dialog of a kitchen ticket that did not print.
Rectangle {
    id: shell
    objectName: "appShell"
    color: ShellLook.background(Router.loading, Theme.dark)

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: windowMaterial.accent
    Material.primary: Theme.primary
    Material.background: Theme.canvas
    Material.foreground: Theme.ink

    PosWindowMaterial { id: windowMaterial }

    PosKeyboardDismiss {
        anchors.fill: parent

        Item {
            id: shellLayer
            objectName: "shellLayer"
            anchors.fill: parent
            enabled: !Router.locked
            // Under the opaque lock screen nothing here is drawn and the busy
            // spinners stop; other running animations still tick, as QML
            // cannot pause a whole subtree.
            visible: !Router.locked

            PosRootRouterView {
                anchors.fill: parent
            }

            // Dialogs and sheets lie with the screens, under the lock.
            PosOverlayHost {}

            // A new order from another channel, over the register and any panel
            // open on it (the waiter shell holds its own); it waits while a
            // failed kitchen ticket shows.
            NewOrderAlertBannerHost {
                anchors.fill: parent
                z: 1001
                active: Router.screen === "PosShell" && !printFailureHost.visible
            }
        }

        FocusScope {
            id: lockLayer
            objectName: "lockLayer"
            anchors.fill: parent
            visible: Router.locked
            enabled: Router.locked
            z: 2000

            onVisibleChanged: {
                if (visible)
                    forceActiveFocus()
            }

            // Keys, shortcuts and scanner input stop here.
            Keys.onShortcutOverride: (event) => { event.accepted = true }
            Keys.onPressed: (event) => { event.accepted = true }
            Keys.onReleased: (event) => { event.accepted = true }

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                preventStealing: true
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => { wheel.accepted = true }
            }

            // Made anew at every lock, so each lock starts with an empty entry.
            Loader {
                objectName: "lockScreenLoader"
                anchors.fill: parent
                focus: true
                active: Router.locked
                source: "qrc:/screens/LockScreen.qml"
            }

            // The overlay's toast lies under the lock; the lock screen's own show here.
            PosToastLayer {
                anchors.fill: parent
                visible: lockLayer.visible
            }
        }
    }

    // A failed kitchen ticket must be seen in every phase, locked or not.
    KotPrintFailureHost {
        id: printFailureHost
        anchors.fill: parent
        z: 3000
    }

    // A theme change fades from the old look to the new over everything.
    PosThemeFade {
        objectName: "themeFade"
        anchors.fill: parent
        z: 4000
    }
}
