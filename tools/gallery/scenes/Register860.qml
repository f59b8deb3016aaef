import QtQuick
import "qrc:/screens/register"

// The register screen at a window the README names (1024 x 700) or just under
// the fixed-cell range (860 x 700), over the gallery's offline register.
PosShell {
    anchors.fill: parent
}
