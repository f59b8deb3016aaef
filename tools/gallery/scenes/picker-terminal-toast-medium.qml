import QtQuick

// The terminal picker with an error toast over its content side.
Item {
    anchors.fill: parent
    Loader {
        anchors.fill: parent
        source: "qrc:/gallery/scenes/picker-terminal-wide.qml"
    }
    Timer {
        interval: 50
        running: true
        onTriggered: Toasts.show("This register is already in use on another device. Pick another one.", 60000, true)
    }
}
