import QtQuick
import "qrc:/screens/help"

// "Help & guide" in one column, searching for "upi".
PosHelpPage {
    id: page
    anchors.fill: parent
    Component.onCompleted: page.helpState.query = "upi"
}
