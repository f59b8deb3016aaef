import QtQuick
import QtQuick.Controls
import Kovra.Kit

// One choice in a drop-down's list, its text never read as markup (names and
// labels come from the server). The drop-down's current value is marked the
// same way in every list: brand ink, bold, on the brand's soft tint.
MenuItem {
    id: control
    // The ComboBox whose list this is, and this choice's index in it.
    property Item box: null
    property int choice: -1
    readonly property bool current: box !== null && choice >= 0 && box.currentIndex === choice

    width: ListView.view ? ListView.view.width : implicitWidth
    height: 48
    highlighted: box !== null && box.highlightedIndex === choice
    hoverEnabled: box !== null && box.hoverEnabled

    contentItem: PosText {
        objectName: "comboItemText"
        text: control.text
        font.pixelSize: control.font.pixelSize > 0 ? control.font.pixelSize : 14
        font.weight: control.current ? Font.Bold : Font.Normal
        color: !control.enabled ? Theme.inkFaint : control.current ? Theme.primaryInk : Theme.ink
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 48
        color: control.current ? Theme.softBackground(Theme.primary)
             : control.highlighted || control.down ? Theme.alpha(Theme.ink, 0.08)
             : "transparent"
    }
}
