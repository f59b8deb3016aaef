import QtQuick
import Kovra.Kit

Rectangle {
    radius: 18
    color: Theme.surface
    border.color: Theme.border
}
