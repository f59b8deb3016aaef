import QtQuick
import QtQuick.Controls
import "qrc:/widgets"
import "qrc:/screens/payment"

// Selected text in the fields: a money field and a plain one with all of
// their text selected, as a tap into an amount leaves them.
Column {
    anchors.fill: parent
    anchors.margins: 28
    spacing: 14

    PosText { text: "Money field, text selected"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    MoneyField {
        id: money
        width: 320
        text: "1250.00"
        suffix: "INR"
        Component.onCompleted: money.input.selectAll()
    }
    PosText { text: "Text field, text selected"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    TextField {
        id: plain
        width: 320
        text: "Paneer tikka"
        Component.onCompleted: plain.selectAll()
    }
}
