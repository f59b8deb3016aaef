import QtQuick
import "qrc:/screens/register/header"
import "qrc:/screens/register/more"

// The settings side panel (380 px) the header's gear opens.
Item {
    anchors.fill: parent
    PosRegisterAppBar { id: bar; width: parent.width }
    Rectangle { anchors.fill: parent; anchors.topMargin: bar.height; color: "#66000000" }
    PosSettingsPanel { anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom; width: 380 }
}
