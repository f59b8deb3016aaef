import QtQuick

// The same scene as picker-context-branded at another window size.
Loader {
    anchors.fill: parent
    Component.onCompleted: setSource("qrc:/gallery/scenes/picker-context-wide.qml", { branded: true })
}
