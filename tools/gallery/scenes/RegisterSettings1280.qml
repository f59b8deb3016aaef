import QtQuick
import "qrc:/screens/register/more"

// The settings overview at 1280 px.
Item {
    id: scene
    anchors.fill: parent
    Item { anchors.fill: parent; Rectangle { anchors.fill: parent; color: "#66000000" } PosSettingsPanel { id: panel; anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom; width: 380 } }
    Timer {
        interval: 200
        running: true
        onTriggered: {
            const overview = scene.findOverview(scene)
            if (!overview) return
            const s = overview.overview
            
        }
    }
    function findOverview(item) {
        if (item.objectName === "settingsOverview") return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findOverview(item.children[i])
            if (found) return found
        }
        return null
    }
}
