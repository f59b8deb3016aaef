import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The kitchen panel as the register's side overlay (compact) or phone sheet.
Item {
    id: root
    objectName: "kitchenDockOverlay"
    property bool compact: true
    property bool sheet: false

    implicitWidth: 360
    implicitHeight: sheet ? Math.round(Overlays.sheetHeight(Window.height > 0 ? Window.height : 800, 0) * 0.92) : 600

    KitchenDockPanel {
        anchors.fill: parent
        compact: root.compact
        onCloseRequested: Overlays.dismissFrom(root)
    }
}
