import QtQuick
import "qrc:/widgets"

Column {
    anchors.fill: parent
    anchors.margins: 28
    spacing: 22

    PosText { text: "Not focused, empty, wide window"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    PosSearchField { width: 900; scanEnabled: true; heldQrEnabled: true; heldQrLabel: "Table 12" }
    PosText { text: "Focused with text"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    PosSearchField {
        id: focusedField
        width: 900; text: "masala tea"; scanEnabled: true
        Component.onCompleted: input.forceActiveFocus()
    }
    PosText { text: "700 px window: icons only"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    PosSearchField { width: 520; windowWidth: 700; scanEnabled: true; heldQrEnabled: true; heldQrLabel: "Table 12" }
}
