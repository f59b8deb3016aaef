import QtQuick
import "qrc:/screens/cart"

// The ticket panel with its "Order totals" dialog open: the shade behind it
// is dark in both themes.
Item {
    id: scene
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { id: panel; anchors.right: parent.right; width: 400; height: parent.height }

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findNamed(children[i], name)
            if (found)
                return found
        }
        const data = item.data || []
        for (let j = 0; j < data.length; ++j) {
            if (data[j] && data[j].objectName === name)
                return data[j]
        }
        return null
    }
    Timer {
        interval: 100
        running: true
        onTriggered: {
            const dialog = scene.findNamed(panel, "totalsDialog")
            if (dialog)
                dialog.open()
        }
    }
}
