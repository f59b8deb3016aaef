import QtQuick
import "qrc:/screens/register"

// The register screen on a tablet held upright (800 x 1280: the handheld
// tabs), over the gallery's offline register.
PosShell {
    anchors.fill: parent
}
