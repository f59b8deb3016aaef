import QtQuick
import "qrc:/screens/kitchen"

// The kitchen at 1024 x 700 under the update banner with the six-line
// ticket opened by its "+1 more": every line and both notes in the lane.
KitchenShell {
    id: shell
    anchors.fill: parent
    controller: null

    function findNamed(item, name) {
        if (item.objectName === name && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    Component.onCompleted: {
        const banner = findNamed(shell, "optionalUpdateBanner")
        if (banner)
            banner.preview = bannerScene
        opener.start()
    }
    Timer {
        id: opener
        interval: 50
        onTriggered: {
            const card = shell.findNamed(shell, "kitchenCard")
            if (card && !card.cardState.expanded)
                card.cardState.toggleExpanded()
        }
    }
}
