import QtQuick
import Kovra.Kit
import "qrc:/widgets"

Rectangle {
    id: badge
    property int number: 1
    width: 26; height: 26; radius: 13
    color: Theme.alpha(Theme.primary, 0.12)
    PosText { anchors.centerIn: parent; text: badge.number; color: Theme.primaryInk; font.weight: Font.Bold }
}
