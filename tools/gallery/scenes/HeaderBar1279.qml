import QtQuick
import "qrc:/screens/register/header"

// The register's top bar in a window 1279 px wide, over the gallery register.
Item {
    anchors.fill: parent
    PosRegisterAppBar { width: parent.width; notificationCount: 3 }
}
