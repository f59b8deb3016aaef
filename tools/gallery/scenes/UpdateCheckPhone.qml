import QtQuick
import "qrc:/widgets"

// The update check dialog on a phone: "Download update" whole.
Item {
    anchors.fill: parent
    PosUpdateCheckDialog { anchors.fill: parent; preview: updateScene }
}
