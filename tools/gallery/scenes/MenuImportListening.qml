import QtQuick
import Kovra.Kit
import "qrc:/screens/admin/menu_import"

// The dictated menu's card over the top of the window: listening with what it
// heard, then the notice when a line has no price.
Column {
    anchors.fill: parent
    Repeater {
        model: [
            { "transcript": "category starters, masala dosa 120, mango lassi 90 rupees, paneer tikka 220, veg spring roll 180, category drinks, masala chai", "notice": "" },
            { "transcript": "", "notice": "Say each item, then its price." }
        ]
        delegate: Rectangle {
            required property var modelData
            width: parent.width
            height: 150
            color: Theme.canvas
            SpokenMenuOverlay {
                anchors.fill: parent
                capture: QtObject {
                    property string transcript: modelData.transcript
                    property string notice: modelData.notice
                    property bool hasNotice: notice.length > 0
                    property bool isDone: false
                    signal changed()
                    function start() {}
                    function close() {}
                    function finishFromTranscript() {}
                }
            }
        }
    }
}
