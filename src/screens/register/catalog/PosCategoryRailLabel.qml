import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A category's name under its square or on its chip.
PosText {
    property int size: 13
    property bool selected: false
    font.pixelSize: size
    font.weight: 800
    font.letterSpacing: -0.15
    lineHeight: 1.15
    color: selected ? "white" : Theme.ink
    wrapMode: Text.Wrap
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignHCenter
}
