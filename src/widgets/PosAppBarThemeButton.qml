import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// A square app-bar button showing the theme mode; it opens "Appearance".
Rectangle {
    id: root
    objectName: "appBarThemeButton"
    property color accent: Theme.primary
    property QtObject theme: typeof PosThemeController !== "undefined" ? PosThemeController : null
    property QtObject categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
    readonly property alias buttonState: button

    PosAppBarThemeButtonState {
        id: button
        theme: root.theme
        categoryBar: root.categoryBar
    }

    width: 36
    height: 36
    radius: 10
    color: mouse.containsMouse ? Theme.alpha(root.accent, 0.08) : "transparent"
    border.width: 1
    border.color: Theme.border

    PosIcon {
        objectName: "themeButtonIcon"
        anchors.centerIn: parent
        width: 20; height: 20
        name: button.icon
        color: Theme.ink
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.open()
    }
    PosToolTip {
        hovered: mouse.containsMouse
        text: button.tooltip
    }
}
