import QtQuick
import Kovra.Reports
import "qrc:/screens"
import "qrc:/screens/register"
import "qrc:/screens/kitchen"
import "qrc:/screens/waiter"
import "qrc:/widgets"
import Kovra.Admin

// Exactly one top-level screen for the register controller's phase; a new
// phase replaces the screen, nothing is pushed.
Item {
    id: root
    objectName: "rootRouter"

    Loader {
        id: screenLoader
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: Router.screen === "PosBootstrapScreen" ? bootstrapScreen
                       : Router.screen === "ConnectionErrorCard" ? connectionErrorCard
                       : Router.screen === "SetupScreen" ? setupScreen
                       : Router.screen === "PairDeviceScreen" ? pairDeviceScreen
                       : Router.screen === "LoginScreen" ? loginScreen
                       : Router.screen === "ContextPickerScreen" ? contextPickerScreen
                       : Router.screen === "ModePickerScreen" ? modePickerScreen
                       : Router.screen === "TerminalPickerScreen" ? terminalPickerScreen
                       : Router.screen === "PosShell" ? root.shell("qrc:/screens/register/PosShell.qml")
                       : Router.screen === "KitchenShell" ? root.shell("qrc:/screens/kitchen/KitchenShell.qml")
                       : root.shell("qrc:/screens/waiter/WaiterShell.qml")
    }

    DayEndReportsOpener {
        id: reportsOpener
    }

    Component {
        id: bootstrapScreen
        PosBootstrapScreen {}
    }
    Component {
        id: connectionErrorCard
        PosConnectionErrorCard {}
    }
    Component {
        id: setupScreen
        SetupScreen {}
    }
    Component {
        id: pairDeviceScreen
        PairDeviceScreen {}
    }
    Component {
        id: loginScreen
        LoginScreen {}
    }
    Component {
        id: contextPickerScreen
        ContextPickerScreen {}
    }
    Component {
        id: modePickerScreen
        ModePickerScreen {
            onManageRequested: AdminOpeners.openShell("hub")
            // The day-end list, printing today's reports for the signed-in session.
            onReportsRequested: reportsOpener.open(typeof PosController !== "undefined" ? PosController : null)
        }
    }
    Component {
        id: terminalPickerScreen
        TerminalPickerScreen {}
    }
    // The three shells (kept through ready and locked: the lock lies over
    // them) and all their parts are compiled when one is first shown, not
    // before the first screen.
    property var shells: ({})
    function shell(url) {
        if (!shells[url])
            shells[url] = Qt.createComponent(url)
        return shells[url]
    }
}
