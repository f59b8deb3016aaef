import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Phase pairDevice: shows the controller's pairing code until a manager
// confirms it; the controller polls and moves on by itself.
PosAuthScaffold {
    id: root
    objectName: "pairDeviceScreen"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property bool narrowWindow: width < 600

    PairDeviceScreenState {
        id: pairing
        controller: root.controller
    }

    accent: Theme.primary
    title: L10n.text("pairDeviceTitle", L10n.revision)
    icon: "link"
    headline: "KOVRA POS"
    personLine: L10n.text("pairBindTerminal", L10n.revision)
    initial: "P"
    fallbackText: "P"
    footnote: L10n.text("pairFooterNote", L10n.revision)
    showClock: false
    contentWidth: 420
    platformLogoHeight: 120
    compactMarkHeight: 36
    stretch: false
    sidePanelAllowed: true
    heroPanel: Component { PosAuthHeroPanel {} }

    PosSlideFade {
        PosSurfaceCard {
            width: parent.width
            padding: 24

            Column {
                width: parent.width
                spacing: 14

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64; height: 64; radius: 20
                    color: Theme.softBackground(root.accent, Theme.dark)
                    PosIcon {
                        anchors.centerIn: parent
                        width: 36; height: 36
                        name: "tablet"
                        color: Theme.softForeground(root.accent, Theme.dark)
                    }
                }
                PosText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: L10n.text("pairThisTablet", L10n.revision)
                    color: Theme.ink
                    font.pixelSize: Theme.headlineSmall.size
                    font.weight: Theme.headlineSmall.weight
                    font.letterSpacing: -0.3
                }
                PosText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Connect this device."
                    color: Theme.inkMuted
                }
                Rectangle {
                    width: parent.width
                    height: instruction.implicitHeight + 20
                    radius: 12
                    color: Theme.surfaceMuted
                    PosText {
                        id: instruction
                        anchors.centerIn: parent
                        width: parent.width - 24
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        text: "On the register, open Admin -> POS terminals -> Pair tablet, then enter this code."
                        color: Theme.inkMuted
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    width: parent.width
                    height: codeText.implicitHeight + 28
                    radius: 20
                    color: Theme.softBackground(root.accent, Theme.dark)
                    border.width: 1
                    border.color: Theme.alpha(root.accent, 0.2)
                    PosText {
                        id: codeText
                        objectName: "pairingCode"
                        anchors.centerIn: parent
                        text: pairing.codeText
                        color: Theme.inkFor(root.accent, Theme.dark)
                        font.weight: Font.ExtraBold
                        font.pixelSize: root.narrowWindow ? 28 : 36
                        font.letterSpacing: root.narrowWindow ? 5 : 8
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    PosSpinner {
                        width: 18; height: 18
                        color: root.accent
                        strokeWidth: 2
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PosText {
                        text: "Waiting for manager confirmation..."
                        color: Theme.ink
                        font.weight: Font.DemiBold
                    }
                }
                PosText {
                    objectName: "pairingError"
                    width: parent.width
                    visible: pairing.hasError
                    text: pairing.errorText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#B91C1C"
                    font.weight: Font.DemiBold
                }
                PosDialogButton {
                    objectName: "newCodeButton"
                    width: parent.width
                    height: 48
                    radius: 16
                    kind: "outlined"
                    icon: "refresh"
                    text: "Generate new code"
                    onClicked: pairing.generateNewCode()
                }
                PosText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "or"
                    color: Theme.inkFaint
                    font.pixelSize: 12
                }
                PosDialogButton {
                    objectName: "skipButton"
                    width: parent.width
                    height: 40
                    kind: "tonal"
                    fill: Theme.surfaceMuted
                    textColor: Theme.ink
                    text: "Skip and sign in"
                    onClicked: pairing.skipToLogin()
                }
            }
        }
    }
}
