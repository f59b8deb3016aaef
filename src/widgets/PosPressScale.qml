import QtQuick

// Shrinks its content while pressed (only when it has an action) and runs
// the action on a completed tap. The whole area reacts, transparent parts too.
Item {
    id: root
    default property alias content: holder.data
    property var action: null
    property real pressedScale: 0.92
    readonly property bool pressed: mouse.pressed && mouse.enabled

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
        scale: root.pressed ? root.pressedScale : 1.0
        Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: typeof root.action === "function"
        onClicked: root.action()
    }
}
