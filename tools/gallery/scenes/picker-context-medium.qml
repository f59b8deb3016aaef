import QtQuick

// The same scene as picker-context-wide at another window size.
Loader {
    anchors.fill: parent
    source: "qrc:/gallery/scenes/picker-context-wide.qml"
}
