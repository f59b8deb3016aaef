import QtQuick
import QtQuick.Controls

// A ⋮ menu opened under its button, its right edge on the button's, and kept
// inside the window (a menu opened at the button's left ran off the right edge).
Menu {
    x: parent ? parent.width - width : 0
    y: parent ? parent.height : 0
    margins: 8
}
