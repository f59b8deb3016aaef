import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Phase login: staff e-mail and password, with a client-side lock-out and
// the roads to pairing, another server and account creation.
PosAuthScaffold {
    id: root
    objectName: "loginScreen"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias form: loginForm
    readonly property alias serverDialog: serverDialog
    // The gallery shows a paired device through a stand-in binding.
    property var previewBinding: null
    readonly property bool hasBinding: previewBinding !== null || loginForm.hasBinding
    readonly property string pairedLine: previewBinding !== null ? previewBinding.line : loginForm.pairedLine

    LoginFormState {
        id: loginForm
        controller: root.controller
    }

    accent: Theme.primary
    title: root.hasBinding ? L10n.text("authRegisterPaired", L10n.revision)
                                : L10n.text("authStaffPos", L10n.revision)
    icon: "point_of_sale"
    headline: loginForm.brandName
    serverUrl: loginForm.serverAddress
    restaurantLogoUrl: loginForm.restaurantLogoUrl
    fallbackText: loginForm.monogram
    contentWidth: 500
    platformLogoHeight: width < 600 ? 160 : 200
    compactMarkHeight: 36
    stretch: false
    sidePanelAllowed: false
    showClock: false

    function submit() {
        loginForm.submit(emailField.text, passwordField.text)
    }

    PosSlideFade {
        PosSurfaceCard {
            width: parent.width
            padding: 24

            Column {
                width: parent.width
                spacing: 14

                PosText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Log in to your account"
                    color: Theme.ink
                    font.pixelSize: Theme.headlineSmall.size
                    font.weight: Theme.headlineSmall.weight
                    font.letterSpacing: -0.3
                }
                PosText {
                    objectName: "loginSubtitle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: root.hasBinding ? L10n.text("authSignInOnce", L10n.revision)
                                               : "Already have an account? Log in to start using POS."
                    color: Theme.inkMuted
                }
                Rectangle {
                    objectName: "pairedBox"
                    visible: root.hasBinding
                    width: parent.width
                    height: pairedColumn.implicitHeight + 20
                    radius: 14
                    color: Theme.softBackground(root.accent, Theme.dark)
                    border.width: 1
                    border.color: Theme.alpha(root.accent, 0.18)
                    Row {
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 10
                        PosIcon {
                            objectName: "pairedIcon"
                            width: 22; height: 22
                            name: "tablet"
                            color: Theme.softForeground(root.accent, Theme.dark)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            id: pairedColumn
                            width: parent.width - 32
                            anchors.verticalCenter: parent.verticalCenter
                            PosText {
                                width: parent.width
                                visible: text.length > 0
                                text: root.pairedLine
                                elide: Text.ElideRight
                                color: Theme.softForeground(root.accent, Theme.dark)
                                font.pixelSize: 13
                                font.weight: Font.Bold
                            }
                            PosText {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: L10n.text("authThisRegisterPaired", L10n.revision)
                                color: Theme.softForeground(root.accent, Theme.dark)
                                font.pixelSize: 11
                            }
                        }
                    }
                }
                PosText { text: L10n.text("authEmail", L10n.revision); color: Theme.inkMuted; font.pixelSize: 12; font.weight: Font.DemiBold }
                TextField {
                    id: emailField
                    objectName: "emailField"
                    width: parent.width
                    leftPadding: 40
                    PosIcon {
                        objectName: "emailIcon"
                        x: 10; width: 20; height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "mail"
                        color: Theme.inkMuted
                    }
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onAccepted: passwordField.forceActiveFocus()
                }
                PosText { text: L10n.text("authPassword", L10n.revision); color: Theme.inkMuted; font.pixelSize: 12; font.weight: Font.DemiBold }
                Item {
                    width: parent.width
                    height: passwordField.implicitHeight
                    TextField {
                        id: passwordField
                        objectName: "passwordField"
                        property bool obscure: true
                        anchors.fill: parent
                        leftPadding: 40
                        rightPadding: 48
                        PosIcon {
                            objectName: "passwordIcon"
                            x: 10; width: 20; height: 20
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock"
                            color: Theme.inkMuted
                        }
                        echoMode: obscure ? TextInput.Password : TextInput.Normal
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                        onAccepted: root.submit()
                    }
                    PosIconButton {
                        objectName: "revealButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: passwordField.obscure ? "visibility" : "visibility_off"
                        tooltip: passwordField.obscure ? "Show password" : "Hide password"
                        onClicked: passwordField.obscure = !passwordField.obscure
                    }
                }
                Rectangle {
                    objectName: "lockoutNotice"
                    visible: loginForm.loginBlocked
                    width: parent.width
                    height: lockoutText.implicitHeight + 20
                    radius: 12
                    color: Theme.dark ? "#3B1212" : "#FEF2F2"
                    border.width: 1
                    border.color: "#FCA5A5"
                    Row {
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 8
                        PosIcon { objectName: "lockoutIcon"; width: 18; height: 18; name: "lock_clock"; color: lockoutText.color; anchors.verticalCenter: parent.verticalCenter }
                        PosText {
                            id: lockoutText
                            width: parent.width - 26
                            wrapMode: Text.Wrap
                            text: loginForm.lockoutText
                            color: Theme.dark ? "#F87171" : "#B91C1C"
                            font.weight: Font.DemiBold
                        }
                    }
                }
                PosPrimaryButton {
                    objectName: "signInButton"
                    width: parent.width
                    text: loginForm.loginBlocked ? loginForm.lockoutButtonText : L10n.text("authSignIn", L10n.revision)
                    icon: "login"
                    color: root.accent
                    shadow: true
                    busy: loginForm.busy
                    action: loginForm.loginBlocked ? null : function() { root.submit() }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    PosText { text: "New to KOVRA?"; color: Theme.inkMuted; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
                    PosDialogButton {
                        objectName: "createAccountButton"
                        enabled: !loginForm.busy
                        opacity: enabled ? 1 : 0.5
                        kind: "tonal"
                        fill: "transparent"
                        textColor: Theme.inkFor(root.accent, Theme.dark)
                        textWeight: 800
                        textSize: 13
                        text: "Create account"
                        onClicked: loginForm.createAccount()
                    }
                }
                Item {
                    width: parent.width
                    height: orText.implicitHeight
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.border }
                    Rectangle {
                        anchors.centerIn: parent
                        width: orText.implicitWidth + 16
                        height: orText.implicitHeight
                        color: Theme.surface
                        PosText { id: orText; anchors.centerIn: parent; text: "or"; color: Theme.inkFaint; font.pixelSize: 12 }
                    }
                }
                PosDialogButton {
                    objectName: "pairButton"
                    width: parent.width
                    height: 48
                    radius: 16
                    kind: "outlined"
                    icon: "tablet"
                    enabled: !loginForm.busy
                    opacity: enabled ? 1 : 0.5
                    text: root.hasBinding ? L10n.text("authChangePairedRegister", L10n.revision)
                                               : "Pair this device with a code"
                    onClicked: loginForm.startPairing()
                }
                MouseArea {
                    objectName: "serverLine"
                    width: parent.width
                    height: serverRow.implicitHeight + 8
                    enabled: !loginForm.busy
                    cursorShape: Qt.PointingHandCursor
                    onClicked: serverDialog.openWith(loginForm.serverAddress)
                    Row {
                        id: serverRow
                        anchors.centerIn: parent
                        spacing: 6
                        width: Math.min(implicitWidth, parent.width)
                        PosIcon { width: 14; height: 14; name: "dns"; color: Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                        PosText {
                            width: Math.min(implicitWidth, serverRow.parent.width - changeText.implicitWidth - 26)
                            text: loginForm.serverAddress
                            elide: Text.ElideRight
                            color: Theme.inkMuted
                            font.pixelSize: 12
                        }
                        PosText {
                            id: changeText
                            text: "· " + L10n.text("commonChangeServer", L10n.revision)
                            color: Theme.inkFor(root.accent, Theme.dark)
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: serverDialog
        objectName: "serverDialog"
        property string errorText: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        // One width for a given window, set here rather than left to the
        // content, so the buttons never trade places between runs.
        width: Math.min(440 + leftPadding + rightPadding, (parent ? parent.width : 480) - 32)
        // The overlay sits outside the shell, so the colours are set here.
        Material.theme: Theme.dark ? Material.Dark : Material.Light
        Material.accent: Theme.primaryInk
        Material.primary: Theme.primary
        Material.background: Theme.surface
        Material.foreground: Theme.ink
        modal: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Theme.dark ? 0.6 : 0.45) }
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        title: L10n.text("commonChangeServer", L10n.revision)

        function openWith(address) {
            errorText = ""
            dialogField.text = address
            open()
            dialogField.forceActiveFocus()
            dialogField.selectAll()
        }
        function finish(address) {
            close()
            loginForm.changeServer(address)
        }
        function save() {
            const address = loginForm.normalizedAddress(dialogField.text)
            if (address.length === 0) {
                errorText = "Please enter a valid server URL."
                return
            }
            finish(address)
        }

        contentItem: Column {
            spacing: 10
            PosText {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Enter the server address. Changing servers signs out this device."
                color: Theme.ink
            }
            PosText { text: L10n.text("setupServerUrl", L10n.revision); color: Theme.inkMuted; font.pixelSize: 12 }
            TextField {
                id: dialogField
                objectName: "serverDialogField"
                width: parent.width
                placeholderText: loginForm.defaultAddress
                leftPadding: 34
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                onAccepted: serverDialog.save()
                // Typing an address replaces the one shown, even after a tap.
                onActiveFocusChanged: if (activeFocus) Qt.callLater(selectAll)
                PosIcon {
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "dns"
                    color: dialogField.activeFocus ? Theme.primary : Theme.inkMuted
                }
            }
            PosText {
                objectName: "serverDialogError"
                width: parent.width
                visible: serverDialog.errorText.length > 0
                text: serverDialog.errorText
                color: Theme.dark ? "#F87171" : "#B91C1C"
                font.pixelSize: 12
            }
        }
        // Save first, at the right; on a phone too narrow for the three in
        // a row the others go to a second row rather than past the edge.
        footer: Flow {
            objectName: "serverDialogFooter"
            spacing: 8
            padding: 16
            layoutDirection: Qt.RightToLeft
            PosDialogButton { objectName: "serverDialogSave"; text: L10n.text("commonSave", L10n.revision); onClicked: serverDialog.save() }
            PosDialogButton { objectName: "serverDialogDefault"; kind: "outlined"; text: "Use Default"; onClicked: serverDialog.finish(loginForm.defaultAddress) }
            PosDialogButton { objectName: "serverDialogCancel"; kind: "outlined"; text: L10n.text("commonCancel", L10n.revision); onClicked: serverDialog.close() }
        }
    }
}
