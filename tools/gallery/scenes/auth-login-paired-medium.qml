import QtQuick
import "qrc:/screens"

// A paired device: the taller login card at the smallest window.
LoginScreen {
    anchors.fill: parent
    previewBinding: QtObject { property string line: "Front counter · Main Street" }
}
