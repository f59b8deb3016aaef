import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Phase contextPicker: the restaurant and branch this device works for.
PosAuthScaffold {
    id: root
    objectName: "contextPickerScreen"

    // Tests and the gallery pass their own controller.
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property string heading: L10n.text("contextChooseLocation", L10n.revision)

    // The gallery draws the screen from a stand-in with the same members.
    property var preview: null
    readonly property var picker: preview !== null ? preview : ownState

    ContextPickerState {
        id: ownState
        controller: root.controller
    }

    accent: Theme.primary
    title: picker.titlePrefix + heading
    icon: "storefront"
    headline: picker.brandName
    serverUrl: picker.serverUrl
    restaurantLogoUrl: picker.restaurantLogoUrl
    subtitle: picker.heroSubtitle
    personLine: picker.signedInName.length > 0
                ? L10n.text("lockSignedInAs", L10n.revision, { name: picker.signedInName }) : ""
    initial: picker.statusLetter
    fallbackText: "P"
    footnote: picker.footer
    showClock: false
    contentWidth: 420
    platformLogoHeight: 150
    compactMarkHeight: 72
    stretch: false
    // The branch's data (its logo, the platform's branding) comes and goes
    // while the location is chosen: a restaurant switch or a failed Continue
    // drops it, a refresh brings it back.
    steadyContent: true
    sidePanelAllowed: true
    heroPanel: Component { PosAuthHeroPanel {} }

    readonly property bool canGoBack: picker.canGoBack === true && !picker.busy

    // A dialog on top takes its own Escape.
    Shortcut {
        sequence: "Escape"
        enabled: root.visible && root.canGoBack && Overlays.count === 0
        onActivated: picker.goBack()
    }

    PosSlideFade {
        PosSurfaceCard {
            width: parent.width
            padding: 24

            Column {
                width: parent.width
                spacing: 12

                PosDialogButton {
                    objectName: "backButton"
                    visible: picker.canGoBack === true
                    kind: "text"
                    icon: "arrow_back"
                    // The icon lines up with the heading.
                    x: -sidePadding
                    enabled: !picker.busy
                    // Opened from inside the app it goes back to the location in use.
                    text: picker.backLeadsToWorkspaces === true
                          ? L10n.text("contextBackToWorkspace", L10n.revision)
                          : L10n.text("commonBack", L10n.revision)
                    onClicked: picker.goBack()
                }
                PosText {
                    width: parent.width
                    text: root.heading
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    wrapMode: Text.Wrap
                }
                PosText {
                    width: parent.width
                    text: picker.subtitle
                    color: Theme.inkMuted
                    wrapMode: Text.Wrap
                }

                PosText {
                    visible: picker.listsRestaurants
                    text: L10n.text("contextRestaurant", L10n.revision)
                    font.weight: Font.Bold
                    color: Theme.inkMuted
                }
                Repeater {
                    model: picker.listsRestaurants ? picker.restaurantRows : []
                    delegate: PosSelectTile {
                        required property var modelData
                        objectName: "restaurantRow" + modelData.id
                        width: parent.width
                        title: modelData.name
                        leading: Component {
                            PosIcon {
                                objectName: "restaurantIcon"
                                implicitWidth: 22; implicitHeight: 22
                                name: "business"
                                color: Theme.primary
                            }
                        }
                        selected: modelData.id === picker.selectedRestaurantId
                        enabled: !picker.busy
                        onTapped: picker.chooseRestaurant(modelData.id)
                    }
                }
                PosSelectTile {
                    objectName: "currentRestaurantRow"
                    visible: !picker.listsRestaurants && picker.shownRestaurantName.length > 0
                    width: parent.width
                    title: picker.shownRestaurantName
                    subtitle: L10n.text("contextCurrentRestaurant", L10n.revision)
                    selected: true
                }

                PosText {
                    visible: picker.branchRows.length > 1
                    text: L10n.text("contextBranch", L10n.revision)
                    font.weight: Font.Bold
                    color: Theme.inkMuted
                }
                Repeater {
                    model: picker.branchRows
                    delegate: PosSelectTile {
                        required property var modelData
                        readonly property bool single: picker.branchRows.length === 1
                        objectName: "branchRow" + modelData.id
                        width: parent.width
                        title: modelData.name
                        leading: single ? null : pinIcon
                        Component {
                            id: pinIcon
                            PosIcon {
                                objectName: "branchIcon"
                                implicitWidth: 22; implicitHeight: 22
                                name: "location_on"
                                color: Theme.primary
                            }
                        }
                        subtitle: single ? L10n.text("contextBranch", L10n.revision)
                                : modelData.isDefault ? L10n.text("contextDefaultBranch", L10n.revision) : ""
                        selected: single || modelData.id === picker.selectedBranchId
                        enabled: single || !picker.busy
                        onTapped: {
                            if (!single)
                                picker.chooseBranch(modelData.id)
                        }
                    }
                }

                Item { width: 1; height: 4 }
                PosPrimaryButton {
                    objectName: "continueButton"
                    width: parent.width
                    expand: true
                    text: L10n.text("commonContinue", L10n.revision)
                    icon: "arrow_forward"
                    busy: picker.busy
                    action: picker.selectedBranchId >= 0 ? function() { picker.continueToNext() } : null
                }
                PosDialogButton {
                    objectName: "signOutButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: "text"
                    enabled: !picker.busy
                    text: L10n.text("commonSignOut", L10n.revision)
                    onClicked: picker.signOut()
                }
            }
        }
    }
}
