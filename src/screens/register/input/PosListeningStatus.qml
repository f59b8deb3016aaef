import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The floating chip while voice search listens: bars, caption, live
// transcript and a pause button.
Item {
    id: root
    objectName: "listeningStatus"

    property string transcript: ""
    property string caption: "Searching the menu"
    property var pauseAction: null
    // Shown until the first words are heard.
    property string hint: "Say an item name"
    readonly property string shownText: transcript.trim().length > 0 ? transcript.trim() : hint

    implicitWidth: 420
    implicitHeight: Math.max(64, textColumn.implicitHeight + 24)

    opacity: 0
    property real slide: -10
    Component.onCompleted: { opacity = 1; slide = 0 }
    Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    Behavior on slide { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    transform: Translate { y: root.slide }

    PosShadow {
        anchors.fill: card
        anchors.margins: -spread
        radius: 18
        shadows: [{ "dx": 0, "dy": 6, "blur": 20, "color": Qt.rgba(0, 0, 0, 0.18) }]
    }
    PosBox {
        id: card
        anchors.fill: parent
        radius: 18
        color: Theme.surface
        borderWidth: 1
        borderColor: Theme.border
    }
    Row {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        PosBox {
            width: 52
            height: 40
            radius: 12
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.softBackground(Theme.primary, Theme.dark)
            PosListeningBars {
                anchors.centerIn: parent
                width: 52
                height: 40
                barHeight: 36
            }
        }
        Column {
            id: textColumn
            width: parent.width - 52 - 40 - 2 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PosText {
                width: parent.width
                text: root.caption
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: 800
                color: Theme.inkMuted
                elide: Text.ElideRight
            }
            PosText {
                objectName: "listeningTranscript"
                width: parent.width
                text: root.shownText
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: 700
                color: Theme.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Item {
            width: 40
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.primary
            }
            PosIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                name: "pause"
                color: "white"
            }
            MouseArea {
                id: pauseMouse
                objectName: "listeningPause"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: { if (typeof root.pauseAction === "function") root.pauseAction() }
            }
            PosToolTip {
                hovered: pauseMouse.containsMouse
                text: "Pause"
            }
        }
    }
}
