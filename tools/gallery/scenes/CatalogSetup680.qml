import QtQuick
import Kovra.Kit
import "qrc:/screens/register/catalog"

// The empty-menu setup panel at 680 px.
Rectangle {
    anchors.fill: parent
    color: Theme.canvas
    PosEmptyMenuSetup {
        anchors.fill: parent
        actionsEnabled: true
    }
}
