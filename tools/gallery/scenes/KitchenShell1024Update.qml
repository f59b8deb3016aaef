import QtQuick
import "qrc:/screens/kitchen"

// The kitchen at 1024 x 700 under the optional-update banner: the six-line
// ticket with its allergy note shows whole, its lane scrolls to its buttons.
KitchenShell {
    id: shell
    anchors.fill: parent
    controller: null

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
    Component.onCompleted: {
        const banner = findNamed(shell, "optionalUpdateBanner")
        if (banner)
            banner.preview = bannerScene
    }
}
