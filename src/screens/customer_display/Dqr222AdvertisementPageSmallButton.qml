import QtQuick
import Kovra.Kit
import "qrc:/widgets"

Rectangle {
    id: button
    property string label
    property bool active: true
    signal clicked()
    height: 32; radius: 8
    width: buttonText.implicitWidth + 24
    color: "transparent"
    border.color: active ? Theme.primaryInk : Theme.border
    PosText { id: buttonText; anchors.centerIn: parent; text: button.label; color: button.active ? Theme.primaryInk : Theme.inkMuted; font.weight: Font.DemiBold }
    MouseArea { anchors.fill: parent; enabled: button.active; onClicked: button.clicked() }
}
