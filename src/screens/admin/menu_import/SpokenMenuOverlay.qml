import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The listening card of a dictated menu; closes with the CSV, or with nothing.
Item {
    id: root
    objectName: "spokenMenuOverlay"
    property QtObject capture: null
    implicitWidth: 420
    implicitHeight: card.implicitHeight

    Connections {
        target: root.capture
        function onChanged() {
            if (root.capture && root.capture.isDone)
                Overlays.dismissFrom(root)
        }
    }
    Component.onCompleted: if (capture) capture.start()

    Rectangle {
        id: card
        width: parent.width
        implicitHeight: body.implicitHeight + 32
        radius: 20
        color: "#FFFFFF"
        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            Row {
                spacing: 10
                visible: root.capture ? !root.capture.hasNotice : true
                PosIcon { width: 22; height: 22; name: "mic"; color: Theme.primary }
                PosText { text: "Listening for the menu"; font.bold: true; color: "#111827" }
            }
            PosText {
                visible: root.capture ? !root.capture.hasNotice : true
                width: body.width
                wrapMode: Text.Wrap
                color: "#111827"
                text: root.capture ? root.capture.transcript : ""
            }
            Button {
                objectName: "spokenPause"
                visible: root.capture ? !root.capture.hasNotice : true
                text: "Pause"
                onClicked: root.capture.finishFromTranscript()
            }
            Row {
                spacing: 10
                visible: root.capture ? root.capture.hasNotice : false
                PosIcon { width: 22; height: 22; name: "mic"; color: "#B42318" }
                PosText {
                    width: body.width - 80
                    wrapMode: Text.Wrap
                    color: "#B42318"
                    lineHeight: 1.35
                    text: root.capture ? root.capture.notice : ""
                }
                PosIconButton { objectName: "spokenClose"; icon: "close"; tooltip: "Close"; onClicked: root.capture.close() }
            }
        }
    }
}
