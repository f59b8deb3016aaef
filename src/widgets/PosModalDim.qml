import QtQuick
import Kovra.Kit

// The shade behind a modal popup of the controls. Their own dark-theme shade
// is a light grey; this one is black in both themes, as behind every sheet.
Rectangle {
    color: Qt.rgba(0, 0, 0, Theme.dark ? 0.6 : 0.45)
}
