import QtQuick
import "qrc:/widgets"

// The optional-update banner on a phone: its buttons under the text, so the
// title keeps its version.
Item {
    anchors.fill: parent
    PosOptionalUpdateBanner { width: parent.width; preview: bannerScene }
}
