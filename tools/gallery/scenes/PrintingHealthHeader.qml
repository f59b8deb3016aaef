import QtQuick
import "qrc:/screens/register/header"

// The register's top bar while the chosen printer is disconnected.
Item {
    anchors.fill: parent
    PosRegisterAppBar { width: parent.width }
}
