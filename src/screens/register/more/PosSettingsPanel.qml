import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The header's settings side panel (380 px): a tap closes the panel with
// the entry's key; the header runs it once the panel is gone.
PosSidePanelShell {
    id: root
    objectName: "settingsPanel"
    property var controller: typeof PosController !== "undefined" ? PosController : null

    PosMobileSettingsPage {
        controller: root.controller
        color: "transparent"
        closeAction: function() { Overlays.dismissFrom(root) }
        onActionTapped: function(key) { Overlays.closeFrom(root, key) }
    }
}
