import QtQuick

// A handheld sheet: bottom-centred, at most 560 px wide, a fixed share of
// the window's height, in the bottom-sheet look.
Item {
    id: root
    // Tells the overlay host that this content draws the sheet itself.
    readonly property bool drawsOwnSheet: true
    default property alias content: shell.content
    property real factor: 0.97
    property real topInset: 0
    property real windowHeight: Window.height

    implicitWidth: 560
    implicitHeight: Overlays.sheetHeight(windowHeight, topInset, factor)

    PosBottomSheetShell {
        id: shell
        width: Math.min(560, root.width)
        height: Overlays.sheetHeight(root.windowHeight, root.topInset, root.factor)
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
