import QtQuick
import "qrc:/screens/register/workspace"

// The waiter's register workspace in a 1000 px window over the gallery register.
PosRegisterWorkspace {
    anchors.fill: parent
}
