import QtQuick
import QtQuick.Controls
import Kovra.Kit

// A card on the surface colour with the soft card shadow. Sized by its one
// content item plus the padding that every caller gives.
Pane {
    id: root
    property bool highlighted: false

    background: Item {
        PosShadow {
            anchors.fill: parent
            anchors.margins: -spread
            radius: 20
            shadows: Theme.cardShadows()
        }
        PosBox {
            anchors.fill: parent
            radius: 20
            color: Theme.surface
            borderWidth: 1
            borderColor: root.highlighted ? Theme.alpha(Theme.primary, 0.35) : Theme.border
        }
    }
}
