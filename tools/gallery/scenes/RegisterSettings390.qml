import QtQuick
import Kovra.Kit
import "qrc:/screens/register/more"

// The settings overview at 390 px, collapsed (the handheld's sixth page).
Item {
    anchors.fill: parent
    PosMobileSettingsPage { id: page; anchors.fill: parent }
}
