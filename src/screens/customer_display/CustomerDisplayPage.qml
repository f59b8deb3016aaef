import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The order board for customers waiting to collect: PREPARING and READY TO
// COLLECT tokens under a header with the restaurant, a clock and the board's
// controls. Every rule lives in OrderBoardPageState.
Item {
    id: root
    objectName: "customerDisplayPage"
    property QtObject state: null

    readonly property bool compact: state ? state.isCompact(width) : false
    readonly property bool controlsShown: compact || hover.hovered
    readonly property color amber: "#FFB020"
    readonly property color green: "#34D399"
    readonly property color backdrop: "#08080A"

    function closePage() { if (state) state.close(); Overlays.dismissFrom(root) }
    // The staff PIN first when one is set: a guest may be the one tapping.
    function openSetup() { if (state) state.requestSetup() }

    Connections {
        target: root.state
        function onPinRequested() { pinPrompt.open() }
        function onSetupOpenRequested() { pinPrompt.close(); setupSheet.open() }
        function onCloseRequested() { root.closePage() }
    }

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }
    HoverHandler { id: hover }

    Rectangle { anchors.fill: parent; color: root.backdrop }
    // A faint grid every 48 px.
    Canvas {
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Qt.rgba(0x1D / 255, 0x1D / 255, 0x20 / 255, 0.36)
            ctx.lineWidth = 1
            for (var x = 0; x <= width; x += 48) { ctx.beginPath(); ctx.moveTo(x + 0.5, 0); ctx.lineTo(x + 0.5, height); ctx.stroke() }
            for (var y = 0; y <= height; y += 48) { ctx.beginPath(); ctx.moveTo(0, y + 0.5); ctx.lineTo(width, y + 0.5); ctx.stroke() }
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    Column {
        anchors.fill: parent

        // --- Header bar
        Item {
            id: header
            objectName: "boardHeader"
            width: parent.width
            height: root.compact ? 68 : 76
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Rectangle {
                    width: root.compact ? 40 : 44; height: width; radius: 10
                    color: "#1A1A1E"
                    clip: true
                    Image {
                        id: emblem
                        anchors.fill: parent
                        anchors.margins: 4
                        source: "qrc:/assets/images/app_emblem.png"
                        fillMode: Image.PreserveAspectFit
                    }
                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "storefront"; color: "white"; visible: emblem.status === Image.Error }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(80, header.width - rightGroup.width - 120)
                    PosText {
                        objectName: "restaurantName"
                        width: parent.width
                        text: root.state ? root.state.restaurantName : ""
                        color: "white"; font.pixelSize: root.compact ? 18 : 22; font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    PosText {
                        width: parent.width
                        text: root.state ? root.state.branchName : ""
                        color: "#A1A1AA"; font.pixelSize: 13; elide: Text.ElideRight
                    }
                }
            }
            Row {
                id: rightGroup
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Rectangle {
                    objectName: "connectionPill"
                    visible: !root.compact
                    anchors.verticalCenter: parent.verticalCenter
                    height: 30; radius: 15
                    width: pill.implicitWidth + 22
                    readonly property color tone: root.state && root.state.online ? root.green : root.amber
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
                    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.5)
                    Row {
                        id: pill
                        anchors.centerIn: parent
                        spacing: 6
                        PosIcon { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; name: root.state && root.state.online ? "wifi" : "wifi_off"; color: parent.parent.tone }
                        PosText { text: root.state && root.state.online ? "ONLINE" : "OFFLINE"; color: parent.parent.tone; font.pixelSize: 12; font.weight: Font.Bold }
                    }
                }
                Rectangle {
                    objectName: "clockCard"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 40; radius: 10
                    width: clockRow.implicitWidth + 20
                    color: "#141417"
                    border.color: "#26262B"
                    Row {
                        id: clockRow
                        anchors.centerIn: parent
                        spacing: 8
                        PosIcon { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; name: "schedule"; color: "#A1A1AA" }
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: root.state ? root.state.timeText : ""; color: "white"; font.pixelSize: 16; font.weight: Font.Bold }
                        PosText { anchors.verticalCenter: parent.verticalCenter; visible: !root.compact; text: root.state ? root.state.dateText : ""; color: "#A1A1AA"; font.pixelSize: 12 }
                    }
                }
                Rectangle {
                    objectName: "kitchenButton"
                    anchors.verticalCenter: parent.verticalCenter
                    height: 36; radius: 8
                    width: kitchenRow.implicitWidth + 20
                    color: "transparent"
                    border.color: "#3F3F46"
                    Row {
                        id: kitchenRow
                        anchors.centerIn: parent
                        spacing: 6
                        PosIcon { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; name: "kitchen"; color: "white" }
                        PosText { text: root.compact ? "Kitchen" : "Kitchen display"; color: "white"; font.pixelSize: 13 }
                    }
                    MouseArea { id: kitchenMouse; anchors.fill: parent; hoverEnabled: true; onClicked: root.state ? root.state.leaveForKitchen() : root.closePage() }
                    PosToolTip { delay: 350; hovered: kitchenMouse.containsMouse; text: "Kitchen display" }
                }
                PosIconButton {
                    objectName: "optionsButton"
                    visible: root.compact
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "more_vert"; color: "white"; tooltip: "Display options"; tooltipDelay: 350
                    onClicked: optionsMenu.open()
                    Menu {
                        id: optionsMenu
                        MenuItem { text: root.state ? root.state.voiceLabel : ""; onTriggered: root.state.toggleVoice() }
                        MenuItem { text: root.state ? root.state.fullScreenLabel : ""; onTriggered: root.state.toggleFullScreen() }
                        MenuItem { text: "Display setup"; onTriggered: root.openSetup() }
                        MenuItem { text: "Exit token display"; onTriggered: root.closePage() }
                    }
                }
                Row {
                    objectName: "controlIcons"
                    visible: !root.compact
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    opacity: root.controlsShown ? 1 : 0
                    enabled: root.controlsShown
                    Behavior on opacity { NumberAnimation { duration: 160 } }
                    PosIconButton { objectName: "voiceButton"; icon: root.state && root.state.voiceEnabled ? "volume_up" : "volume_off"; color: "white"; tooltip: root.state ? root.state.voiceLabel : ""; tooltipDelay: 350; onClicked: root.state.toggleVoice() }
                    PosIconButton { objectName: "fullScreenButton"; icon: root.state && root.state.fullScreen ? "fullscreen_exit" : "fullscreen"; color: "white"; tooltip: root.state ? root.state.fullScreenLabel : ""; tooltipDelay: 350; onClicked: root.state.toggleFullScreen() }
                    PosIconButton { objectName: "setupButton"; icon: "tune"; color: "white"; tooltip: "Display setup"; tooltipDelay: 350; onClicked: root.openSetup() }
                    PosIconButton { objectName: "exitButton"; icon: "logout"; color: "white"; tooltip: "Exit Token Display"; tooltipDelay: 350; onClicked: root.closePage() }
                }
            }
        }

        // --- Instruction band
        Rectangle {
            width: parent.width
            height: instruction.implicitHeight + 20
            color: "#111114"
            PosText {
                id: instruction
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                text: "Watch for your token number. When it appears under Ready, please collect your order at the counter."
                color: "#D4D4D8"; font.pixelSize: 15
                wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
            }
        }

        // --- Error band
        Rectangle {
            objectName: "errorBand"
            visible: root.state !== null && root.state.errorMessage.length > 0
            width: parent.width
            height: visible ? 48 : 0
            color: "#2A1A05"
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PosIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; name: "wifi_off"; color: root.amber }
                PosText { objectName: "errorText"; anchors.verticalCenter: parent.verticalCenter; text: root.state ? root.state.errorMessage : ""; color: root.amber; font.pixelSize: 14; width: Math.min(implicitWidth, root.width - 200); elide: Text.ElideRight }
            }
            Rectangle {
                objectName: "retryButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                height: 32; radius: 8; width: retryRow.implicitWidth + 20
                color: Qt.rgba(1, 0.69, 0.13, 0.16)
                Row { id: retryRow; anchors.centerIn: parent; spacing: 6
                    PosIcon { width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter; name: "refresh"; color: root.amber }
                    PosText { text: "Retry"; color: root.amber; font.weight: Font.Bold }
                }
                MouseArea { anchors.fill: parent; onClicked: root.state.retry() }
            }
        }

        // --- Tokens
        Item {
            id: area
            objectName: "tokenArea"
            width: parent.width
            height: root.height - header.height - instruction.parent.height - (root.state && root.state.errorMessage.length > 0 ? 48 : 0)
            readonly property real margin: root.compact ? 12 : 18
            readonly property bool stacked: root.state ? root.state.stacked(width - 2 * margin) : false
            readonly property real gap: stacked ? 12 : 28
            readonly property real inner: width - 2 * margin
            readonly property real innerHeight: height - 2 * margin

            CustomerDisplayPageTokenColumn {
                id: readyColumn
                objectName: "readyColumn"
                x: area.margin + (area.stacked ? 0 : (area.inner - area.gap) / 2 + area.gap)
                y: area.margin
                width: area.stacked ? area.inner : (area.inner - area.gap) / 2
                height: area.stacked ? (area.innerHeight - area.gap) / 2 : area.innerHeight
                title: "READY TO COLLECT"; subtitle: "Please pick up at the counter"
                board: root.state; compact: root.compact
                accent: root.green; icon: "check_circle"; readyColumn: true
                emptyTitle: "No ready tokens"; emptyText: "Ready orders will appear here."
                orders: root.state ? root.state.ready : []
            }
            CustomerDisplayPageTokenColumn {
                objectName: "preparingColumn"
                x: area.margin
                y: area.margin + (area.stacked ? readyColumn.height + area.gap : 0)
                width: readyColumn.width
                height: readyColumn.height
                title: "PREPARING"; subtitle: "Your order is being made"
                board: root.state; compact: root.compact
                accent: root.amber; icon: "bakery_dining"; readyColumn: false
                emptyTitle: "No preparing tokens"; emptyText: "Preparing orders will appear here."
                orders: root.state ? root.state.preparing : []
            }
        }
    }

    // --- Staff PIN before the setup sheet
    Popup {
        id: pinPrompt
        objectName: "setupPinPrompt"
        modal: true
        Overlay.modal: PosModalDim {}
        parent: root
        width: Math.min(400, root.width - 32)
        x: (root.width - width) / 2
        y: Math.max(16, (root.height - height) / 2 - Math.max(0, Qt.inputMethod.keyboardRectangle.height) / 2)
        padding: 20
        onAboutToShow: pinField.text = ""
        onOpened: pinField.forceActiveFocus()
        background: Rectangle { radius: 18; color: Theme.surface }
        contentItem: Column {
            spacing: 14
            Row {
                width: parent.width
                spacing: 10
                PosIcon { width: 22; height: 22; name: "lock"; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
                PosText { text: "Staff only"; font.pixelSize: 18; font.weight: Font.Bold; width: parent.width - 80; anchors.verticalCenter: parent.verticalCenter }
                PosIconButton { icon: "close"; tooltip: "Close"; onClicked: pinPrompt.close() }
            }
            PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted; font.pixelSize: 14; text: "Enter your POS PIN to change the display setup." }
            TextField {
                id: pinField
                objectName: "setupPinField"
                width: parent.width
                color: Theme.ink
                placeholderTextColor: Theme.inkFaint
                placeholderText: "POS PIN"
                echoMode: TextInput.Password
                maximumLength: 6
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                enabled: !(root.state && root.state.checkingPin)
                onAccepted: if (text.length >= 4) root.state.submitPin(text)
            }
            PosText {
                objectName: "setupPinError"
                visible: text.length > 0
                width: parent.width
                text: root.state ? root.state.pinError : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.inkFor("#DC2626", Theme.dark)
                font.pixelSize: 13
            }
            PosPrimaryButton {
                objectName: "setupPinContinue"
                width: parent.width
                text: root.state && root.state.checkingPin ? "Checking PIN" : "Continue"
                icon: "lock_open"
                busy: root.state !== null && root.state.checkingPin
                busyKeepsLabel: true
                // Four digits at least, as the lock screen takes them.
                action: pinField.text.length >= 4 ? function() { root.state.submitPin(pinField.text) } : null
            }
        }
    }

    // --- Setup sheet
    Popup {
        id: setupSheet
        objectName: "setupSheet"
        modal: true
        Overlay.modal: PosModalDim {}
        parent: root
        width: Math.min(620, root.width)
        x: (root.width - width) / 2
        // Rides 16 px above an on-screen keyboard.
        y: root.height - height - 16 - Math.max(0, Qt.inputMethod.keyboardRectangle.height)
        padding: 20
        onOpened: {
            slugField.text = root.state ? root.state.setupSlug : ""
            branchField.text = root.state ? root.state.setupBranchText : ""
            if (root.state) root.state.clearSetupError()
        }
        background: Rectangle { radius: 18; color: Theme.surface }
        Connections {
            target: root.state
            function onSetupSaved() { setupSheet.close() }
        }
        contentItem: Column {
            spacing: 14
            Row {
                width: parent.width
                spacing: 10
                PosIcon { width: 22; height: 22; name: "tune"; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
                PosText { text: "Order Board Setup"; font.pixelSize: 18; font.weight: Font.Bold; width: parent.width - 80; anchors.verticalCenter: parent.verticalCenter }
                PosIconButton { icon: "close"; tooltip: "Close"; onClicked: setupSheet.close() }
            }
            PosText { text: "Restaurant slug"; color: Theme.inkMuted; font.pixelSize: 13 }
            TextField { id: slugField; objectName: "slugField"; width: parent.width; color: Theme.ink; placeholderTextColor: Theme.inkFaint; placeholderText: "restaurant-slug" }
            PosText { text: "Branch ID"; color: Theme.inkMuted; font.pixelSize: 13 }
            TextField { id: branchField; objectName: "branchField"; width: parent.width; color: Theme.ink; placeholderTextColor: Theme.inkFaint; placeholderText: "1"; inputMethodHints: Qt.ImhDigitsOnly }
            PosText {
                objectName: "setupError"
                visible: text.length > 0
                width: parent.width
                text: root.state ? root.state.setupError : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.inkFor("#DC2626", Theme.dark)
                font.pixelSize: 13
            }
            PosPrimaryButton {
                objectName: "saveSetupButton"
                width: parent.width
                text: root.state && root.state.savingSetup ? "Saving setup" : "Save setup"
                icon: "save"
                busy: root.state !== null && root.state.savingSetup
                busyKeepsLabel: true
                action: function() { root.state.saveSetup(slugField.text, branchField.text) }
            }
        }
    }
}
