import QtQuick
import Kovra.Kit
import "qrc:/widgets"

PosText {
    font.pixelSize: 11
    font.weight: 800
    font.letterSpacing: 0.8
    color: Theme.inkFaint
}
