import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The controller's order-placed notice as a small green toast at the top
// right. It takes no input: taps reach the screen under it.
Item {
    id: root
    objectName: "orderPlacedNoticeHost"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    property real topInset: 0
    readonly property string notice: controller ? controller.placedNotice : ""
    // The width it takes from the right edge while shown (toasts keep clear of it).
    readonly property real takenWidth: toast.visible ? toast.width + 12 : 0

    Rectangle {
        id: toast
        objectName: "orderPlacedNotice"
        visible: root.notice.length > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: root.topInset + 12
        anchors.rightMargin: 12
        width: row.width + 28
        height: 40
        radius: 12
        color: Theme.fillFor("#059669")

        Row {
            id: row
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            PosIcon {
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                name: "check_circle"
                color: "white"
            }
            PosText {
                objectName: "orderPlacedNoticeText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 280)
                text: root.notice
                color: "white"
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
