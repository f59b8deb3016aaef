import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// A box whose content (a photo) follows its rounded corners; a plain clip cuts square.
// The mask costs two offscreen textures per card, so only content that
// would show past the corners turns it on.
Rectangle {
    id: box
    property bool masked: true
    clip: true
    layer.enabled: masked && GraphicsInfo.api !== GraphicsInfo.Software && width > 0 && height > 0
    layer.effect: PosOpacityMask {
        maskSource: Rectangle { width: box.width; height: box.height; radius: box.radius }
    }
}
