import QtQuick
import "qrc:/widgets"

// The update check dialog over the register, with the banner above.
Item {
    anchors.fill: parent
    PosOptionalUpdateBanner { width: parent.width; preview: bannerScene }
    PosUpdateCheckDialog { y: 80; width: parent.width; height: parent.height - 80; preview: updateScene }
}
