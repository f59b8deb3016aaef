import QtQuick

// The same scene as picker-terminal-wide at another window size.
Loader {
    anchors.fill: parent
    source: "qrc:/gallery/scenes/picker-terminal-wide.qml"
}
