import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// The page that sets or changes the signed-in user's POS PIN.
Rectangle {
    id: root
    objectName: "setPinScreen"

    // Tests and the gallery pass their own controller.
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias state: form
    readonly property color accent: Theme.primary
    // closed(true) after a save, closed(false) from the close button.
    signal closed(bool saved)

    color: Theme.dark ? "#0B1220" : "#F8FAFC"

    SetPinScreenState {
        id: form
        controller: root.controller
        onSaved: root.closed(true)
        onFocusRequested: function (field) {
            if (field === "newPin") newPinEntry.takeFocus()
            else if (field === "confirmPin") confirmEntry.takeFocus()
            else passwordInput.forceActiveFocus()
        }
    }

    // The top bar: title and close, no back arrow.
    Item {
        id: bar
        width: parent.width
        height: 56
        PosText {
            objectName: "setPinBarTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: form.title
            color: Theme.ink
            font.pixelSize: 18
            font.weight: 800
        }
        PosIconButton {
            objectName: "setPinClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40; height: 40
            icon: "close"
            tooltip: L10n.text("commonClose", L10n.revision)
            onClicked: root.closed(false)
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: Math.max(height, cardHolder.height + 32)
        clip: true

        Item {
            id: cardHolder
            width: Math.min(440, scroller.width - 40)
            height: card.implicitHeight
            x: (scroller.width - width) / 2
            y: Math.max(16, (Math.max(0, root.height - 32) - height) / 2 - bar.height)

            PosSlideFade {
                width: parent.width
                PosSurfaceCard {
                    id: card
                    width: parent.width
                    padding: 24

                    Column {
                        width: parent.width
                        spacing: 14

                        Rectangle {
                            objectName: "setPinBadge"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 64; height: 64; radius: 32
                            color: Theme.softBackground(root.accent, Theme.dark)
                            PosShadow {
                                anchors.fill: parent
                                anchors.margins: -spread
                                radius: 32
                                z: -1
                                shadows: Theme.cardShadows()
                            }
                            PosIcon {
                                objectName: "setPinBadgeIcon"
                                anchors.centerIn: parent
                                width: 30; height: 30
                                name: form.changeMode ? "password" : "pin"
                                color: Theme.softForeground(root.accent, Theme.dark)
                            }
                        }
                        PosText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: form.title
                            color: Theme.ink
                            font.pixelSize: 24
                            font.weight: 800
                        }
                        PosText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: form.subtitle
                            color: Theme.inkMuted
                            font.pixelSize: 14
                        }

                        PosText { text: L10n.text("pinNew", L10n.revision); color: Theme.ink; font.weight: 700 }
                        SetPinScreenPinEntry {
                            id: newPinEntry
                            objectName: "newPinEntry"
                            accent: root.accent
                            busy: form.busy
                            text: form.newPin
                            onEdited: function (value) { form.newPin = value }
                            onCaretMoved: form.caretMoved("newPin")
                            Component.onCompleted: takeFocus()
                        }

                        PosText { text: L10n.text("pinConfirm", L10n.revision); color: Theme.ink; font.weight: 700 }
                        SetPinScreenPinEntry {
                            id: confirmEntry
                            objectName: "confirmPinEntry"
                            accent: root.accent
                            busy: form.busy
                            text: form.confirmPin
                            onEdited: function (value) { form.confirmPin = value }
                            onCaretMoved: form.caretMoved("confirmPin")
                        }

                        PosText { text: L10n.text("pinAccountPassword", L10n.revision); color: Theme.ink; font.weight: 700 }
                        Rectangle {
                            width: parent.width
                            height: 48
                            radius: 12
                            color: Theme.surfaceMuted
                            border.width: passwordInput.activeFocus ? 2 : 1
                            border.color: passwordInput.activeFocus ? root.accent : Theme.border
                            opacity: form.busy ? 0.6 : 1
                            TextInput {
                                id: passwordInput
                                objectName: "passwordInput"
                                anchors.fill: parent
                                anchors.leftMargin: 44
                                anchors.rightMargin: 44
                                verticalAlignment: TextInput.AlignVCenter
                                horizontalAlignment: TextInput.AlignHCenter
                                enabled: !form.busy
                                echoMode: form.passwordHidden ? TextInput.Password : TextInput.Normal
                                passwordCharacter: "•"
                                color: Theme.ink
                                font.pixelSize: 16
                                text: form.password
                                onTextEdited: form.password = text
                                Keys.onReturnPressed: form.submit()
                                Keys.onEnterPressed: form.submit()
                            }
                            PosIcon {
                                objectName: "passwordLockIcon"
                                anchors.left: parent.left
                                anchors.leftMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20; height: 20
                                name: "lock"
                                color: Theme.inkMuted
                            }
                            MouseArea {
                                objectName: "passwordVisibility"
                                anchors.right: parent.right
                                width: 44; height: parent.height
                                onClicked: form.togglePasswordHidden()
                                PosIcon {
                                    objectName: "passwordVisibilityIcon"
                                    anchors.centerIn: parent
                                    width: 20
                                    height: 20
                                    // An open eye while hidden, crossed out while shown.
                                    name: form.passwordHidden ? "visibility" : "visibility_off"
                                    color: Theme.inkMuted
                                }
                            }
                        }
                        PosText {
                            text: L10n.text("pinPasswordHelper", L10n.revision)
                            color: Theme.inkMuted
                            font.pixelSize: 12
                        }

                        PosText {
                            objectName: "setPinError"
                            visible: form.errorText.length > 0
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: form.errorText
                            color: Theme.inkFor("#D32F2F", Theme.dark)
                            font.pixelSize: 13
                            font.weight: 600
                        }

                        PosPrimaryButton {
                            objectName: "setPinSave"
                            width: parent.width
                            expand: true
                            text: form.saveText
                            icon: "check"
                            busy: form.busy
                            action: function () { form.submit() }
                        }
                    }
                }
            }
        }
    }
}
