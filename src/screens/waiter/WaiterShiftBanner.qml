import QtQuick
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"

// Stays while the register's shift is closed: nothing can reach the kitchen.
// A waiter allowed to open shifts gets the register's open-shift form here.
Rectangle {
    id: root
    objectName: "waiterShiftBanner"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias shiftState: shift

    WaiterShiftState {
        id: shift
        controller: root.controller
    }
    Component.onDestruction: shift.dispose()

    visible: shift.shiftClosed
    implicitHeight: visible ? Math.max(textColumn.implicitHeight, openButton.visible ? openButton.height : 0) + 20 : 0
    radius: 12
    color: Theme.softBackground("#DC2626", Theme.dark)
    border.color: Theme.alpha("#DC2626", 0.35)

    PosIcon { x: 12; y: 12; width: 22; height: 22; name: "lock"; color: Theme.softForeground("#DC2626", Theme.dark) }
    Column {
        id: textColumn
        x: 44; y: 10
        width: parent.width - x - (openButton.visible ? openButton.width + 22 : 12)
        spacing: 2
        PosText { objectName: "waiterShiftTitle"; width: parent.width; text: shift.title; font.weight: Font.ExtraBold; color: Theme.softForeground("#DC2626", Theme.dark); wrapMode: Text.WordWrap }
        PosText { width: parent.width; text: shift.message; font.pixelSize: 12; color: Theme.ink; wrapMode: Text.WordWrap }
    }
    PosDialogButton {
        id: openButton
        objectName: "waiterOpenShift"
        visible: shift.canOpenShift
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 40
        kind: "filled"
        fill: "#059669"
        icon: "lock_open"
        text: L10n.text("opsOpenShift", L10n.revision)
        onClicked: shift.openShift()
    }
}
