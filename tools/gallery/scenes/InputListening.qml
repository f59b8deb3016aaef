import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/input"

// Voice search: the search field with its microphone, the listening chip
// empty and with a transcript, and the bars at the button's and the chip's sizes.
Column {
    anchors.fill: parent
    anchors.margins: 24
    spacing: 22

    PosSearchField {
        width: 560
        scanEnabled: true
        voiceEnabled: true
        voiceButton: Component { PosVoiceSearchButton { controller: null } }
        windowWidth: 1280
    }
    PosListeningStatus {
        width: 420
        transcript: ""
    }
    PosListeningStatus {
        width: 420
        transcript: "masala dosa"
    }
    PosListeningStatus {
        width: 320
        caption: "Listening for the menu"
        transcript: "paneer tikka, veg biryani, two garlic naan and a very long list of dishes"
    }
    Row {
        spacing: 18
        PosBox {
            width: 34
            height: 32
            radius: 10
            color: Theme.alpha(Theme.primary, 0.12)
            borderWidth: 1
            borderColor: Theme.alpha(Theme.primary, 0.6)
            PosListeningBars {
                anchors.centerIn: parent
                t: 0.3
                active: false
                barHeight: 16
                width: implicitWidth
                height: 16
            }
        }
        PosListeningBars { t: 0.1; active: false; barHeight: 36; width: 52; height: 40 }
        PosListeningBars { t: 0.6; active: false; barHeight: 36; width: 52; height: 40 }
    }
}
