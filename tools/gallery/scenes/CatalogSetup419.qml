import QtQuick
import Kovra.Kit
import "qrc:/screens/register/catalog"

// The empty-menu setup panel at 419 px, without back-office access (the ask-your-manager note).
Rectangle {
    anchors.fill: parent
    color: Theme.canvas
    PosEmptyMenuSetup {
        anchors.fill: parent
        actionsEnabled: false
    }
}
