import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/header"

// The status dialog, with the app bar's three status icons above it.
Item {
    anchors.fill: parent
    Rectangle {
        width: parent.width
        height: 56
        color: Theme.surface
        Row {
            anchors.centerIn: parent
            spacing: 16
            PosSystemStatusButton { barHeight: 44; showLabel: true; preview: statusReadyButton }
            PosSystemStatusButton { barHeight: 44; showLabel: true; preview: statusAttentionButton }
            PosSystemStatusButton { barHeight: 44; showLabel: true; preview: statusErrorButton }
        }
    }
    PosSystemStatusDialog { y: 56; width: parent.width; height: parent.height - 56; preview: statusScene }
}
