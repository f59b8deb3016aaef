import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A full-width callout of the order card (notes, cancellation) in the
// kitchen's callout colours: an icon, the text, and an optional muted note.
Rectangle {
    id: root
    property var colors: ({ "bg": "transparent", "border": "transparent", "fg": Theme.ink })
    property string icon: "notes"
    property string text: ""
    property string note: ""

    height: column.implicitHeight + 16
    radius: 10
    color: colors.bg
    border.width: 1
    border.color: colors.border

    PosIcon {
        id: glyph
        x: 10
        y: 9
        width: 16
        height: 16
        name: root.icon
        color: root.colors.fg
    }
    Column {
        id: column
        x: 34
        y: 8
        width: root.width - 44
        spacing: 2
        PosText {
            visible: root.text.length > 0
            width: parent.width
            text: root.text
            color: root.colors.fg
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        PosText {
            objectName: "calloutNote"
            visible: root.note.length > 0
            width: parent.width
            text: root.note
            color: Theme.readableOn(Theme.alpha(root.colors.fg, 0.75), root.colors.bg)
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
}
