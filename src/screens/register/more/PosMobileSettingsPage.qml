import QtQuick
import Kovra.Kit
import Kovra.RegisterControls
import "qrc:/widgets"

// The settings page: its quick actions and the More menu's sections shown
// through the settings overview. A chosen entry comes out as actionTapped(key).
Rectangle {
    id: root
    objectName: "mobileSettingsPage"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var localeController: typeof PosLocaleController !== "undefined" ? PosLocaleController : null
    // Optional: a close button in the header calls it.
    property var closeAction: null
    readonly property alias pageState: page
    readonly property alias overview: overviewView.overview
    signal actionTapped(string key)

    color: Theme.canvas

    PosMobileSettingsPageState {
        id: page
        controller: root.controller
        localeController: root.localeController
    }

    PosSettingsOverview {
        id: overviewView
        anchors.fill: parent
        sections: page.sections
        closeAction: root.closeAction
        onSelected: function(id) { root.actionTapped(id) }
    }
}
