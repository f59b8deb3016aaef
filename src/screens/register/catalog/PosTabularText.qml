import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// A price or a count in figures of one width (CardRules.figureRuns): each
// digit sits centred in a cell as wide as the font's widest digit, so
// amounts line up from card to card and keep their place when they change.
Item {
    id: root

    property string text: ""
    property font font
    font.family: Theme.fontFamily
    font.pixelSize: 14
    property color color: Theme.ink

    readonly property real figureCell: CardRules.figureCell(font)

    // Read out whole, not digit by digit.
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    implicitWidth: row.implicitWidth
    implicitHeight: metrics.height
    baselineOffset: metrics.ascent

    FontMetrics {
        id: metrics
        font: root.font
    }

    Row {
        id: row
        Repeater {
            model: CardRules.figureRuns(root.text)
            PosText {
                width: modelData.figure ? root.figureCell + root.font.letterSpacing : implicitWidth
                horizontalAlignment: modelData.figure ? Text.AlignHCenter : Text.AlignLeft
                Accessible.ignored: true
                text: modelData.text
                font: root.font
                color: root.color
            }
        }
    }
}
