import QtQuick
import "qrc:/screens/register/more"

// The settings overview at 390 px.
Item {
    id: scene
    anchors.fill: parent
    PosMobileSettingsPage { id: page; anchors.fill: parent }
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
