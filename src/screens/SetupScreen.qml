import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Phase setup: the address of the restaurant's server.
PosAuthScaffold {
    id: root
    objectName: "setupScreen"

    // Tests and the gallery pass their own controller.
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property string appName: "KOVRA POS"

    SetupScreenState {
        id: form
        controller: root.controller
    }

    accent: Theme.primary
    title: L10n.text("setupServerTitle", L10n.revision)
    icon: "dns"
    headline: appName
    initial: ""
    fallbackText: "P"
    footnote: L10n.text("setupConnectRegister", L10n.revision, { app: appName })
    showClock: false
    contentWidth: 400
    platformLogoHeight: 220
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
                    objectName: "stepBadge"
                    width: stepText.implicitWidth + 20
                    height: stepText.implicitHeight + 8
                    radius: height / 2
                    color: Theme.softBackground(root.accent, Theme.dark)
                    border.width: 1
                    border.color: Theme.alpha(root.accent, 0.18)
                    PosText {
                        id: stepText
                        anchors.centerIn: parent
                        text: L10n.text("setupStep1", L10n.revision)
                        color: Theme.softForeground(root.accent, Theme.dark)
                        font.pixelSize: 11
                        font.weight: Font.ExtraBold
                        font.letterSpacing: 0.8
                    }
                }
                PosText {
                    width: parent.width
                    text: L10n.text("setupServerTitle", L10n.revision)
                    wrapMode: Text.Wrap
                    color: Theme.ink
                    font.pixelSize: Theme.headlineSmall.size
                    font.weight: Theme.headlineSmall.weight
                    font.letterSpacing: -0.3
                }
                PosText {
                    width: parent.width
                    text: root.footnote
                    wrapMode: Text.Wrap
                    color: Theme.inkMuted
                    font.pixelSize: 14
                }
                PosText {
                    text: L10n.text("setupServerUrl", L10n.revision)
                    color: Theme.inkMuted
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                TextField {
                    id: addressField
                    objectName: "addressField"
                    width: parent.width
                    text: form.address
                    placeholderText: form.defaultAddress
                    leftPadding: 40
                    PosIcon {
                        objectName: "addressIcon"
                        x: 10; width: 20; height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "link"
                        color: Theme.inkMuted
                    }
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    onTextEdited: form.address = text
                    onAccepted: form.submit()
                    // The built-in address is a suggestion: typing replaces it.
                    onActiveFocusChanged: if (activeFocus) Qt.callLater(selectAll)
                }
                PosText {
                    objectName: "setupError"
                    width: parent.width
                    visible: form.errorText.length > 0
                    text: form.errorText
                    wrapMode: Text.Wrap
                    color: "#B91C1C"
                    font.weight: Font.DemiBold
                }
                PosPrimaryButton {
                    objectName: "continueButton"
                    width: parent.width
                    text: L10n.text("commonContinue", L10n.revision)
                    icon: "arrow_forward"
                    color: root.accent
                    shadow: true
                    busy: form.busy
                    action: function() { form.submit() }
                }
            }
        }
    }
}
