import QtQuick
import "qrc:/screens/register"

// The register at 1024 x 700 with the optional-update banner and an opened
// ticket line: the ticket keeps room for its other lines.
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
    Component.onCompleted: {
        const banner = findNamed(shell, "optionalUpdateBanner")
        if (banner)
            banner.preview = bannerScene
    }
}
