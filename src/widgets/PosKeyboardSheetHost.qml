import QtQuick

// Keeps a sheet's content above the on-screen keyboard: the content sees the
// window height less the keyboard (at least 160 px) and sits on top of it.
Item {
    id: root
    default property alias content: slot.data
    property real windowHeight: Window.height
    readonly property real keyboardInset: Overlays.keyboardInset
    readonly property real contentHeight: Overlays.contentHeight(windowHeight, keyboardInset)

    implicitWidth: slot.children.length > 0 ? slot.children[0].implicitWidth : 0
    implicitHeight: (slot.children.length > 0 ? Math.min(slot.children[0].implicitHeight, contentHeight) : 0)
                    + bottomPad

    property real bottomPad: keyboardInset
    Behavior on bottomPad { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    Item {
        id: slot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomPad
        height: Math.min(root.height - root.bottomPad, root.contentHeight)
    }
}
