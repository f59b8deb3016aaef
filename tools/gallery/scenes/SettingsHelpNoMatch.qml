import QtQuick
import "qrc:/screens/help"

// "Help & guide" with a search that matches nothing.
PosHelpPage {
    id: page
    anchors.fill: parent
    Component.onCompleted: page.helpState.query = "espresso machine"
}
