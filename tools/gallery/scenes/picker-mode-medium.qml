import QtQuick

// The same scene as picker-mode-wide at another window size.
Loader {
    anchors.fill: parent
    source: "qrc:/gallery/scenes/picker-mode-wide.qml"
}
