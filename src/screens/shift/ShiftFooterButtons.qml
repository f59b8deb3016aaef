import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Cancel" (a third) and the action (two thirds) of a shift dialog's footer.
Row {
    id: root
    property string actionText: ""
    property string busyText: ""
    property string actionIcon: "play_arrow"
    property color fill: "#16A34A"
    property real disabledAlpha: 0.55
    property bool busy: false
    property bool actionEnabled: true
    signal cancelled()
    signal activated()
    spacing: 10
    height: 48

    PosDialogButton {
        objectName: "shiftCancel"
        width: (root.width - root.spacing) / 3
        height: 48
        kind: "outlined"
        text: L10n.text("commonCancel", L10n.revision)
        enabled: !root.busy
        onClicked: root.cancelled()
    }
    Rectangle {
        id: action
        objectName: "shiftAction"
        width: (root.width - root.spacing) * 2 / 3
        height: 48
        radius: 12
        readonly property bool live: root.actionEnabled && !root.busy
        color: live ? Theme.fillFor(root.fill) : Theme.alpha(root.fill, root.disabledAlpha)
        Row {
            anchors.centerIn: parent
            spacing: 8
            PosSpinner {
                visible: root.busy
                width: 18
                height: 18
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            PosIcon {
                visible: !root.busy
                name: root.actionIcon
                width: 20
                height: 20
                color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            PosText {
                text: root.busy ? root.busyText : root.actionText
                color: "white"
                font.pixelSize: 15
                font.weight: 800
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: action.live
            cursorShape: Qt.PointingHandCursor
            onClicked: root.activated()
        }
    }
}
