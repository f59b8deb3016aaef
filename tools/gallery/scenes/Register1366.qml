import QtQuick
import "qrc:/screens/register"

// The register screen on a common laptop window (1366 x 768), over the
// gallery's offline register.
PosShell {
    anchors.fill: parent
}
