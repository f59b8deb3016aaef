import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// The item's photo; a load that fails tells the card (which shows its initials).
Image {
    // The menu item card this piece belongs to.
    property Item tile: null
    fillMode: Image.PreserveAspectCrop
    asynchronous: true
    cache: true
    smooth: true
    source: tile.photoUrl
    // After the frame, and only while the tile is still there.
    onStatusChanged: if (status === Image.Error) Qt.callLater(function() {
        if (typeof tile !== "undefined" && tile)
            tile.photoFailed()
    })
}
