import QtQuick
import "qrc:/screens/register"

// The handheld register scrolled to the end of the menu: the last cards'
// ADD buttons clear of the floating cart button.
PosShell {
    id: shell
    anchors.fill: parent

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    Timer {
        // Delegates further down are measured as they come into view: scroll until it holds.
        interval: 150
        running: true
        repeat: true
        property int rounds: 0
        onTriggered: {
            if (++rounds > 4)
                stop()
            const grid = shell.findNamed(shell, "catalogGrid")
            if (grid)
                grid.positionViewAtEnd()
        }
    }
}
