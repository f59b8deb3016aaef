import QtQuick
import Kovra.Kit
import Kovra.Input
import "qrc:/widgets"

// The menu search field's microphone button. The search field sets
// searchField; the button reports to it through registerVoiceStop,
// voiceListeningChanged and voiceFinalMatch.
Item {
    id: root
    objectName: "voiceSearchButton"

    property QtObject controller: typeof PosController !== "undefined" ? PosController : null
    property var searchField: null
    property var menuItemNames: []
    readonly property alias state: voice

    implicitWidth: 34
    implicitHeight: 32

    PosVoiceSearchState {
        id: voice
        controller: root.controller
        itemNames: root.menuItemNames
        onListeningChanged: function(listening, transcript) {
            if (root.searchField)
                root.searchField.voiceListeningChanged(listening, transcript)
        }
        onFinalMatch: function(query) {
            if (root.searchField)
                root.searchField.voiceFinalMatch(query)
        }
    }

    onSearchFieldChanged: {
        if (searchField && typeof searchField.registerVoiceStop === "function")
            searchField.registerVoiceStop(function() { voice.stop() })
    }
    Component.onDestruction: voice.dispose()

    PosBox {
        anchors.fill: parent
        radius: 10
        color: voice.listening ? Theme.alpha(Theme.primary, 0.12) : "transparent"
        borderWidth: voice.listening ? 1 : 0
        borderColor: Theme.alpha(Theme.primary, 0.6)
    }
    PosIcon {
        visible: !voice.listening
        anchors.centerIn: parent
        width: 18
        height: 18
        name: "mic"
        color: Theme.inkMuted
    }
    PosListeningBars {
        visible: voice.listening
        active: voice.listening
        anchors.centerIn: parent
        barHeight: 16
        width: implicitWidth
        height: 16
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: voice.toggle()
    }
    PosToolTip {
        hovered: mouse.containsMouse
        text: voice.tooltip
    }
}
