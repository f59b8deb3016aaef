import QtQuick

// picker-context-wide once the branch's data has loaded: the rows stay where they were.
Loader {
    anchors.fill: parent
    Component.onCompleted: setSource("qrc:/gallery/scenes/picker-context-wide.qml", { branded: true })
}
