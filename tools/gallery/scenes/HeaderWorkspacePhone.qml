import QtQuick
import "qrc:/screens/register/workspace"

// The waiter's register workspace on a phone over the gallery register.
PosRegisterWorkspace {
    anchors.fill: parent
}
