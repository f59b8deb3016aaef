import QtQuick

// The same scene as picker-mode-back at a phone's size.
Loader {
    anchors.fill: parent
    source: "qrc:/gallery/scenes/picker-mode-back.qml"
}
