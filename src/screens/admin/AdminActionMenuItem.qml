import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A menu entry, 48 px high, whose text is never read as markup: area names
// and translated labels come from the server.
MenuItem {
    id: control
    height: 48

    contentItem: PosText {
        readonly property real indicatorPadding: control.checkable && control.indicator
                                                 ? control.indicator.width + control.spacing : 0
        leftPadding: control.mirrored ? 0 : indicatorPadding
        rightPadding: control.mirrored ? indicatorPadding : 0
        text: control.text
        font.pixelSize: control.font.pixelSize > 0 ? control.font.pixelSize : 14
        color: control.enabled ? Theme.ink : Theme.inkFaint
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
