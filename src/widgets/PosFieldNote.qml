import QtQuick
import Kovra.Kit

// Why a field took no amount, said under the field itself.
PosText {
    visible: text.length > 0
    color: Theme.inkFor("#DC2626", Theme.dark)
    font.pixelSize: 12
    wrapMode: Text.Wrap
}
