import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.SettingsKit
import Kovra.Screens
import "qrc:/widgets"

// Phase modePicker: register, waiter or kitchen, or the back office and
// reports for staff without a work mode.
PosAuthScaffold {
    id: root
    objectName: "modePickerScreen"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    // The back office and the day-end reports open from the host.
    signal manageRequested()
    signal reportsRequested(string day)

    // The gallery draws the screen from a stand-in with the same members.
    property var preview: null
    readonly property var picker: preview !== null ? preview : ownState

    // Like the frame: no location's branding before the workspace is chosen.
    PosBrandingSource {
        id: locationBranding
        controller: root.preview === null ? root.controller : null
    }
    branding: picker.workspacePending ? null : locationBranding.branding

    ModePickerState {
        id: ownState
        controller: root.controller
        onManageRequested: root.manageRequested()
        onReportsRequested: day => root.reportsRequested(day)
    }

    accent: Theme.primary
    title: "Choose your workspace"
    icon: "devices"
    headline: picker.brandName
    serverUrl: picker.serverUrl
    restaurantLogoUrl: picker.restaurantLogoUrl
    subtitle: picker.heroSubtitle
    personLine: picker.signedInName.length > 0
                ? L10n.text("lockSignedInAs", L10n.revision, { name: picker.signedInName }) : ""
    initial: picker.statusLetter
    fallbackText: "P"
    footnote: L10n.text("modePickerFooter", L10n.revision)
    showClock: false
    contentWidth: 420
    platformLogoHeight: 150
    compactMarkHeight: 72
    stretch: true
    sidePanelAllowed: true
    heroPanel: Component { PosAuthHeroPanel {} }

    // A dialog on top takes its own Escape.
    Shortcut {
        sequence: "Escape"
        enabled: root.visible && picker.canGoBack === true && Overlays.count === 0
        onActivated: picker.goBack()
    }

    PosSlideFade {
        PosSurfaceCard {
            width: parent.width
            padding: 24

            Column {
                width: parent.width
                spacing: 12

                // Reached through "Change work mode": back to the mode in use.
                PosDialogButton {
                    objectName: "backButton"
                    visible: picker.canGoBack === true
                    kind: "text"
                    icon: "arrow_back"
                    x: -sidePadding
                    text: L10n.text("commonBack", L10n.revision)
                    onClicked: picker.goBack()
                }
                PosText {
                    width: parent.width
                    text: "Choose your workspace"
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    wrapMode: Text.Wrap
                }
                PosText {
                    width: parent.width
                    text: "Select how you'll use this device."
                    color: Theme.inkMuted
                    wrapMode: Text.Wrap
                }
                PosDialogButton {
                    objectName: "refreshAccessButton"
                    visible: picker.workspacePending
                    kind: "text"
                    icon: "refresh"
                    // The icon lines up with the heading.
                    x: -sidePadding
                    enabled: !picker.refreshing
                    text: picker.refreshing ? "Refreshing access…" : "Refresh access"
                    onClicked: picker.refreshAccess()
                }
                PosText {
                    objectName: "modeError"
                    visible: picker.errorMessage.length > 0
                    width: parent.width
                    text: picker.errorMessage
                    color: Theme.inkFor("#DC2626", Theme.dark)
                    wrapMode: Text.Wrap
                }

                ModePickerTile {
                    objectName: "registerTile"
                    visible: picker.showRegister
                    markIcon: "credit_card"
                    title: "Register POS"
                    subtitle: "Billing, payments and shifts"
                    onTapped: picker.selectMode("register")
                }
                ModePickerTile {
                    objectName: "kitchenTile"
                    visible: picker.showKitchen
                    markIcon: "flame"
                    title: L10n.text("modePickerKitchenTitle", L10n.revision)
                    subtitle: "View, cook, and complete orders"
                    onTapped: picker.selectMode("kitchen")
                }
                ModePickerTile {
                    objectName: "waiterTile"
                    visible: picker.showWaiter
                    markIcon: "groups"
                    title: "Waiter / Captain"
                    subtitle: "Manage tables and send orders"
                    onTapped: picker.selectMode("waiter")
                }
                ModePickerTile {
                    objectName: "manageTile"
                    visible: picker.showManage
                    markIcon: "settings"
                    title: "Manage"
                    subtitle: "Your permitted management tools"
                    onTapped: picker.openManage()
                }
                ModePickerTile {
                    objectName: "reportsTile"
                    visible: picker.showReports
                    markIcon: "bar_chart"
                    title: "Reports"
                    subtitle: "View reports"
                    onTapped: picker.openReports()
                }
                PosDialogButton {
                    objectName: "signOutButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: "text"
                    text: L10n.text("commonSignOut", L10n.revision)
                    onClicked: picker.signOut()
                }
            }
        }
    }
}
