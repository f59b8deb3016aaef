import QtQuick
import "qrc:/app"

// The application shell as the router shows it; the gallery sets the phase.
PosAppShell {
    anchors.fill: parent
}
