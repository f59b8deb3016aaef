import QtQuick
import QtQuick.Controls
import "qrc:/widgets"

// The theme's text inputs and switches: a field at rest, one focused, a text
// area, and switches on, off and disabled.
Column {
    anchors.fill: parent
    anchors.margins: 28
    spacing: 12

    PosText { text: "Text field"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    TextField { width: 320; placeholderText: "Customer name" }
    PosText { text: "Focused"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    TextField {
        id: focused
        objectName: "focusedField"
        width: 320
        text: "Paneer tikka"
        Component.onCompleted: focused.forceActiveFocus()
    }
    PosText { text: "Text area"; font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
    TextArea { width: 320; text: "Less spicy, no onions"; wrapMode: TextEdit.Wrap }
    Row {
        spacing: 16
        Switch { objectName: "switchOn"; checked: true; text: "On" }
        Switch { checked: false; text: "Off" }
        Switch { checked: true; enabled: false; text: "On, disabled" }
        Switch { checked: false; enabled: false; text: "Off" }
    }
}
