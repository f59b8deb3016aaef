import QtQuick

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
                       : placeholder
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
        id: placeholder
        PosScreenPlaceholder {
            screenName: Router.screen
            phaseName: Router.phaseName
        }
    }
}
