import QtQuick
import "qrc:/screens/register"

// The register screen over the gallery's offline register; the gallery sets
// the category bar placement, the kitchen dock and the ticket.
PosShell {
    anchors.fill: parent
}
