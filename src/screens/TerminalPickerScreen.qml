import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Phase terminalPicker: which of the branch's registers this device is.
PosAuthScaffold {
    id: root
    objectName: "terminalPickerScreen"

    property var controller: typeof PosController !== "undefined" ? PosController : null

    // The gallery draws the screen from a stand-in with the same members.
    property var preview: null
    readonly property var picker: preview !== null ? preview : ownState

    TerminalPickerState {
        id: ownState
        controller: root.controller
    }

    accent: Theme.primary
    title: L10n.text("terminalSelectTitle", L10n.revision)
    icon: "tablet"
    headline: picker.brandName
    serverUrl: picker.serverUrl
    restaurantLogoUrl: picker.restaurantLogoUrl
    subtitle: picker.heroSubtitle
    personLine: picker.signedInName.length > 0
                ? L10n.text("lockSignedInAs", L10n.revision, { name: picker.signedInName }) : ""
    initial: picker.statusLetter
    fallbackText: "P"
    footnote: L10n.text("terminalFooterNote", L10n.revision)
    showClock: false
    contentWidth: 400
    platformLogoHeight: 220
    compactMarkHeight: 36
    stretch: false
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

                // Opened from inside the app: back to the register (or mode) in use.
                PosDialogButton {
                    objectName: "backButton"
                    visible: picker.canGoBack === true
                    kind: "text"
                    icon: "arrow_back"
                    // The icon lines up with the heading.
                    x: -sidePadding
                    text: L10n.text("commonBack", L10n.revision)
                    onClicked: picker.goBack()
                }
                PosText {
                    width: parent.width
                    text: L10n.text("terminalSelectTitle", L10n.revision)
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    wrapMode: Text.Wrap
                }
                PosText {
                    width: parent.width
                    text: picker.branchName.length > 0
                          ? L10n.text("terminalSelectSubtitleNamed", L10n.revision, { branch: picker.branchName })
                          : L10n.text("terminalSelectSubtitle", L10n.revision)
                    color: Theme.inkMuted
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: picker.terminalRows
                    delegate: PosSelectTile {
                        required property var modelData
                        required property int index
                        objectName: "terminalRow" + index
                        width: parent.width
                        title: modelData.name
                        subtitle: L10n.text("terminalCode", L10n.revision, { code: modelData.code })
                        trailing: "chevron"
                        leading: Component {
                            Rectangle {
                                implicitWidth: Math.max(34, codeText.implicitWidth + 14)
                                implicitHeight: 34
                                radius: 10
                                color: Theme.softBackground(Theme.primary, Theme.dark)
                                PosText {
                                    id: codeText
                                    anchors.centerIn: parent
                                    text: modelData.code
                                    font.pixelSize: 11
                                    font.weight: Font.ExtraBold
                                    color: Theme.softForeground(Theme.primary, Theme.dark)
                                }
                            }
                        }
                        onTapped: picker.chooseTerminal(index)
                    }
                }

                PosEmptyState {
                    visible: !picker.hasTerminals
                    width: parent.width
                    icon: "point_of_sale"
                    title: L10n.text("terminalEmptyTitle", L10n.revision)
                    message: L10n.text("terminalEmptySubtitle", L10n.revision)
                }
                PosPrimaryButton {
                    objectName: "continueWithoutButton"
                    visible: !picker.hasTerminals
                    width: parent.width
                    expand: true
                    text: L10n.text("terminalContinueWithout", L10n.revision)
                    icon: "arrow_forward"
                    action: function() { picker.continueWithoutTerminal() }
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
