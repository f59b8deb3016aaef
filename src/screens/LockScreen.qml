import QtQuick
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Phase locked: unlock with the POS PIN (keypad or keyboard) or sign out
// after a confirmation. Made anew at every lock; the rules live in
// LockScreenState.
PosAuthScaffold {
    id: root
    objectName: "lockScreen"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias lock: lockState
    readonly property color tint: Theme.primary
    // Short windows keep the whole card, Sign out and the powered-by line in
    // view by tightening the keypad and the spacing; the badge always shows.
    // The narrow layout spends some 150 px on the toast band and the mark.
    readonly property real roomHeight: height - (wide ? 0 : 150)
    readonly property bool shortWindow: height > 0 && roomHeight < 860
    readonly property bool tinyWindow: height > 0 && roomHeight < 790
    readonly property bool microWindow: height > 0 && roomHeight < 740
    readonly property real keyHeight: microWindow ? 42 : tinyWindow ? 46 : shortWindow ? 52 : 64

    LockScreenState {
        id: lockState
        controller: root.controller
        onFocusRequested: root.ensurePinFocus()
    }

    function ensurePinFocus() {
        if (!pinFocus.activeFocus)
            pinFocus.forceActiveFocus()
    }

    accent: tint
    title: L10n.text("lockRegisterLocked", L10n.revision)
    icon: "lock"
    headline: lockState.brandText
    serverUrl: lockState.serverAddress
    restaurantLogoUrl: lockState.restaurantLogoUrl
    subtitle: lockState.subtitle
    personLine: lockState.signedInLine
    initial: lockState.avatarLetter
    clockTime: lockState.now
    showClock: true
    fallbackText: lockState.initials
    footnote: L10n.text("lockUnlockWithPin", L10n.revision)
    contentWidth: 400
    platformLogoHeight: microWindow ? 44 : shortWindow ? 72 : 220
    compactMarkHeight: 36
    stretch: false
    sidePanelAllowed: true
    heroPanel: Component { PosAuthHeroPanel { appMark: false } }

    Component.onCompleted: Qt.callLater(root.ensurePinFocus)

    PosSlideFade {
        width: parent ? parent.width : 400
        PosSurfaceCard {
            id: card
            objectName: "pinCard"
            width: parent.width
            padding: root.microWindow ? 14 : root.tinyWindow ? 18 : 24

            Column {
                width: parent.width
                spacing: root.microWindow ? 8 : root.shortWindow ? 10 : 14

                PosSlideFade {
                    width: parent.width
                    Column {
                        width: parent.width
                        spacing: 8

                        // The breathing lock badge.
                        Rectangle {
                            id: badge
                            objectName: "lockBadge"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 52; height: 52; radius: 26
                            color: Theme.softBackground(root.tint, Theme.dark)
                            property real glow: 0.12
                            border.width: 1
                            border.color: Theme.alpha(root.tint, 0.22 + 0.35 * glow)
                            SequentialAnimation on glow {
                                loops: Animation.Infinite
                                running: true
                                NumberAnimation { to: 0.28; duration: 2200; easing.type: Easing.InOutQuad }
                                NumberAnimation { to: 0.12; duration: 2200; easing.type: Easing.InOutQuad }
                            }
                            scale: 1.0 + (glow - 0.12) / 0.16 * 0.06
                            // The glow: the accent at opacity g, breathing with the border.
                            PosShadow {
                                objectName: "badgeGlow"
                                z: -1
                                anchors.fill: parent
                                anchors.margins: -spread
                                radius: 26
                                shadows: [{ "dx": 0, "dy": 0, "blur": 18, "color": root.tint }]
                                opacity: badge.glow
                            }
                            PosIcon {
                                objectName: "lockBadgeIcon"
                                anchors.centerIn: parent
                                width: 24; height: 24
                                name: "lock"
                                color: Theme.softForeground(root.tint, Theme.dark)
                            }
                        }

                        PosText {
                            objectName: "cardRestaurantName"
                            width: parent.width
                            visible: !root.wide && lockState.restaurantName.length > 0
                            horizontalAlignment: Text.AlignHCenter
                            text: lockState.restaurantName
                            elide: Text.ElideRight
                            color: Theme.ink
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                        PosText {
                            objectName: "welcomeText"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: lockState.welcomeText
                            color: Theme.ink
                            font.pixelSize: 22
                            font.weight: Font.Bold
                        }
                        PosText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: L10n.text("lockEnterPin", L10n.revision)
                            color: Theme.inkMuted
                        }
                    }
                }

                PosSlideFade {
                    width: parent.width
                    delay: 80
                    Item {
                        width: parent.width
                        implicitHeight: 48

                        // Each failure replays a dying side-to-side shake.
                        Row {
                            id: slots
                            objectName: "pinSlots"
                            property real shake: 1
                            x: (parent.width - width) / 2
                                + (1 - shake) * 14 * Math.sin(7 * Math.PI * shake)
                            spacing: 8

                            Connections {
                                target: lockState
                                property int seen: 0
                                function onChanged() {
                                    if (lockState.shakeCount !== seen) {
                                        seen = lockState.shakeCount
                                        shakeAnimation.restart()
                                    }
                                }
                            }
                            NumberAnimation {
                                id: shakeAnimation
                                target: slots; property: "shake"
                                from: 0; to: 1; duration: 520; easing.type: Easing.OutQuad
                            }

                            Repeater {
                                model: 6
                                Rectangle {
                                    id: slot
                                    objectName: "pinSlot" + index
                                    readonly property bool filled: index < lockState.digitCount
                                    readonly property bool current: index === lockState.digitCount
                                    width: 42; height: 48; radius: 12
                                    color: filled || current ? Theme.softBackground(root.tint, Theme.dark) : Theme.surfaceMuted
                                    border.width: current ? 2 : 1
                                    border.color: !filled && lockState.errorLook ? "#EF5350"
                                                 : filled ? Theme.alpha(root.tint, 0.4)
                                                 : current ? root.tint : Theme.border
                                    Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
                                    Behavior on border.color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
                                    Behavior on border.width { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
                                    PosShadow {
                                        objectName: "currentSlotShadow"
                                        visible: slot.current
                                        z: -1
                                        anchors.fill: parent
                                        anchors.margins: -spread
                                        radius: 12
                                        shadows: [{ "dx": 0, "dy": 3, "blur": 10, "color": Theme.alpha(root.tint, 0.16) }]
                                    }
                                    // The dot: every dot replays its entrance whenever the
                                    // count changes; a removed one fades out.
                                    Item {
                                        id: dot
                                        objectName: "pinDot"
                                        anchors.centerIn: parent
                                        width: 10; height: 10
                                        visible: opacity > 0
                                        opacity: 0
                                        scale: 0.4
                                        PosShadow {
                                            anchors.fill: parent
                                            anchors.margins: -spread
                                            radius: 5
                                            shadows: Theme.buttonShadows(root.tint)
                                        }
                                        Rectangle { anchors.fill: parent; radius: 5; color: root.tint }
                                        ParallelAnimation {
                                            id: dotIn
                                            NumberAnimation { target: dot; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutBack }
                                            NumberAnimation { target: dot; property: "scale"; from: 0.4; to: 1; duration: 180; easing.type: Easing.OutBack }
                                        }
                                        ParallelAnimation {
                                            id: dotOut
                                            NumberAnimation { target: dot; property: "opacity"; to: 0; duration: 180; easing.type: Easing.InQuad }
                                            NumberAnimation { target: dot; property: "scale"; to: 0.4; duration: 180; easing.type: Easing.InQuad }
                                        }
                                        Connections {
                                            target: lockState
                                            property int count: 0
                                            function onChanged() {
                                                if (lockState.digitCount === count)
                                                    return
                                                count = lockState.digitCount
                                                dotOut.stop()
                                                dotIn.stop()
                                                if (slot.filled)
                                                    dotIn.restart()
                                                else if (dot.opacity > 0)
                                                    dotOut.restart()
                                            }
                                        }
                                    }
                                    Rectangle {
                                        objectName: "pinCaret"
                                        anchors.centerIn: parent
                                        width: 2; height: 20
                                        color: root.tint
                                        visible: parent.current
                                        // Enters its box as a dot does.
                                        scale: visible ? 1 : 0.4
                                        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutBack } }
                                        SequentialAnimation on opacity {
                                            loops: Animation.Infinite
                                            running: parent.visible
                                            NumberAnimation { from: 1; to: 0.25; duration: 900; easing.type: Easing.InOutQuad }
                                            NumberAnimation { from: 0.25; to: 1; duration: 900; easing.type: Easing.InOutQuad }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                PosSlideFade {
                    width: parent.width
                    delay: 140
                    Column {
                        objectName: "pinPad"
                        width: parent.width
                        spacing: root.microWindow ? 6 : root.shortWindow ? 8 : 10
                        Repeater {
                            model: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["", "0", "⌫"]]
                            Row {
                                anchors.horizontalCenter: parent.horizontalCenter
                                Repeater {
                                    model: modelData
                                    // Every cell, the bare blank one too, is 88 wide (a key and
                                    // 8 px beside it), so the last row keeps the columns above.
                                    Item {
                                        objectName: modelData === "" ? "padBlank" : ""
                                        width: 88
                                        height: root.keyHeight
                                        Rectangle {
                                            readonly property bool blank: modelData === ""
                                            readonly property bool erase: modelData === "⌫"
                                            objectName: blank ? "" : "padKey" + (erase ? "Back" : modelData)
                                            visible: !blank
                                            anchors.centerIn: parent
                                            width: 72; height: root.keyHeight; radius: height / 2
                                            color: blank || erase ? "transparent" : Theme.surfaceMuted
                                            border.width: blank || erase ? 0 : 1
                                            border.color: Theme.border
                                            scale: keyArea.pressed ? 0.92 : 1
                                            Behavior on scale { NumberAnimation { duration: 90 } }
                                            PosIcon {
                                                objectName: "padBackIcon"
                                                anchors.centerIn: parent
                                                visible: parent.erase
                                                width: 26; height: 26
                                                name: "backspace"
                                                color: lockState.busy ? Theme.inkFaint : root.tint
                                            }
                                            PosText {
                                                anchors.centerIn: parent
                                                visible: !parent.blank && !parent.erase
                                                text: modelData
                                                color: lockState.busy ? Theme.inkFaint
                                                       : parent.erase ? root.tint : Theme.ink
                                                font.pixelSize: 24
                                                font.weight: Font.DemiBold
                                            }
                                            MouseArea {
                                                id: keyArea
                                                anchors.fill: parent
                                                enabled: !parent.blank && !lockState.busy
                                                onClicked: parent.erase ? lockState.backspace() : lockState.append(modelData)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                PosSlideFade {
                    width: parent.width
                    delay: 200
                    Column {
                        width: parent.width
                        spacing: 6
                        PosPrimaryButton {
                            objectName: "unlockButton"
                            width: parent.width
                            expand: true
                            text: lockState.busy ? L10n.text("lockUnlocking", L10n.revision) : L10n.text("lockUnlock", L10n.revision)
                            icon: "lock_open"
                            busy: lockState.busy
                            action: lockState.canUnlock ? function() { lockState.unlock() } : null
                        }
                        PosDialogButton {
                            objectName: "signOutButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            kind: "text"
                            enabled: !lockState.busy
                            text: L10n.text("commonSignOut", L10n.revision)
                            onClicked: lockState.openSignOutConfirm()
                        }
                    }
                }
            }
        }
    }

    // Keyboard entry; keys it does not use travel on. The card comes first:
    // the frame sizes itself by its first content item.
    Item {
        id: pinFocus
        objectName: "pinFocus"
        // Covers the screen, so a press anywhere leaves the focus here.
        parent: root
        anchors.fill: parent
        z: -1
        focus: true
        // Shortcut overrides reach only the focused item: claiming them keeps
        // the shell's shortcuts asleep while locked.
        Keys.onShortcutOverride: (event) => { event.accepted = true }
        Keys.onPressed: (event) => { event.accepted = lockState.handleKey(event.key, event.text) }
    }

    // Taps anywhere give the focus back to the PIN entry.
    TapHandler {
        onTapped: root.ensurePinFocus()
    }

    // The sign-out confirmation over the whole screen.
    Item {
        objectName: "signOutLayer"
        parent: root
        anchors.fill: parent
        visible: lockState.confirmOpen
        z: 100

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)
            MouseArea {
                anchors.fill: parent
                onClicked: lockState.closeSignOutConfirm()
            }
        }

        PosDialogShell {
            objectName: "signOutDialog"
            anchors.centerIn: parent
            // 28 px beside the card at every width (the shell itself keeps 16 on narrow windows).
            width: Math.min(420, parent.width - 56) + 2 * sideMargin
            maxWidth: 420
            title: L10n.text("authSignOutTitle", L10n.revision)
            subtitle: L10n.text("confirmDestructiveSubtitle", L10n.revision)
            icon: "warning"
            accent: "#B91C1C"
            // Red in the dark theme too, as every destructive confirmation.
            tone: Theme.dark ? "danger" : "accent"
            closeAction: function() { lockState.closeSignOutConfirm() }

            PosText {
                width: parent ? parent.width : 0
                wrapMode: Text.Wrap
                text: L10n.text("authSignOutFromLock", L10n.revision)
                color: Theme.ink
            }

            footer: PosDialogActionFooter {
                objectName: "signOutFooter"
                cancelLabel: L10n.text("commonCancel", L10n.revision)
                confirmLabel: L10n.text("commonSignOut", L10n.revision)
                destructive: true
                onCancelled: lockState.closeSignOutConfirm()
                onConfirmed: lockState.performSignOut()
            }
        }
    }
}
