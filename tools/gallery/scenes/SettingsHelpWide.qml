import QtQuick
import "qrc:/screens/help"

// "Help & guide" in two panes, "Printing" chosen.
PosHelpPage {
    id: page
    anchors.fill: parent
    Component.onCompleted: page.helpState.select("printing")
}
