import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/input"

// The listening card of a dictated menu, over the top of the window; closes
// with the CSV, or with nothing.
Item {
    id: root
    objectName: "spokenMenuOverlay"
    property QtObject capture: null
    readonly property bool noticeShown: root.capture ? root.capture.hasNotice : false
    readonly property real cardWidth: Math.min(420, width - 32)

    Connections {
        target: root.capture
        function onChanged() {
            if (root.capture && root.capture.isDone)
                Overlays.dismissFrom(root)
        }
    }
    Component.onCompleted: if (capture) capture.start()

    PosListeningStatus {
        objectName: "spokenListening"
        visible: !root.noticeShown
        x: (root.width - width) / 2
        y: 12
        width: root.cardWidth
        caption: "Listening for the menu"
        hint: "Say each item, then its price."
        // The chip shows two lines: a long menu shows its latest words (about
        // two lines of the text column, at some 9 px a character).
        transcript: {
            const heard = root.capture ? root.capture.transcript : ""
            const fits = Math.max(20, Math.floor((width - 140) / 9) * 2)
            if (heard.length <= fits)
                return heard
            const tail = heard.slice(heard.length - fits)
            return "…" + tail.slice(tail.indexOf(" ") + 1)
        }
        pauseAction: function() { if (root.capture) root.capture.finishFromTranscript() }
    }

    Item {
        objectName: "spokenNotice"
        visible: root.noticeShown
        x: (root.width - width) / 2
        y: 12
        width: root.cardWidth
        height: noticeRow.implicitHeight + 32

        PosShadow {
            anchors.fill: noticeCard
            anchors.margins: -spread
            radius: 20
            shadows: [{ "dx": 0, "dy": 6, "blur": 20, "color": Qt.rgba(0, 0, 0, 0.2) }]
        }
        Rectangle {
            id: noticeCard
            anchors.fill: parent
            radius: 20
            color: "#FFFFFF"
        }
        Row {
            id: noticeRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            PosIcon { width: 22; height: 22; name: "mic_off"; color: "#B42318"; anchors.verticalCenter: parent.verticalCenter }
            PosText {
                width: noticeRow.width - 22 - 40 - 2 * noticeRow.spacing
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                color: "#B42318"
                font.pixelSize: 14
                lineHeight: 1.35
                text: root.capture ? root.capture.notice : ""
            }
            PosIconButton {
                objectName: "spokenClose"
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: "Close"
                onClicked: root.capture.close()
            }
        }
    }
}
