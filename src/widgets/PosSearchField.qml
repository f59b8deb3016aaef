import QtQuick
import QtQuick.Controls
import Kovra.Kit

// The register's menu search bar: search tile, input, and the optional clear
// button, held-QR shortcut, voice button and scan chip. The text and the
// focus belong to the caller through `text` and `input`.
Item {
    id: root

    property alias text: input.text
    readonly property alias input: input
    property bool heldQrEnabled: false
    property string heldQrLabel: ""
    property bool scanEnabled: false
    property bool voiceEnabled: false
    property var menuItemNames: []
    // The register's voice button; it gets `searchField` (this item) and
    // `menuItemNames`, and reports through registerVoiceStop,
    // voiceListeningChanged and voiceFinalMatch.
    property Component voiceButton: null
    // The register's listening status; it gets `transcript`, `caption` and
    // `pauseAction`.
    property Component listeningStatus: null
    property real windowWidth: Window.width

    // Voice search state.
    property bool listening: false
    property string transcript: ""
    property var stopHandle: null

    signal edited(string text)
    signal cleared()
    signal submitted(string text)
    signal heldQrTapped()
    signal scanTapped()

    readonly property bool focused: input.activeFocus
    readonly property bool wide: Kit.searchWide(windowWidth)
    readonly property real chipPadding: wide ? 10 : 8
    readonly property color softBackground: Theme.softBackground(Theme.primary, Theme.dark)
    readonly property color softForeground: Theme.softForeground(Theme.primary, Theme.dark)

    function registerVoiceStop(stop) { stopHandle = stop }
    function voiceListeningChanged(isListening, liveTranscript) {
        listening = isListening
        transcript = liveTranscript || ""
    }
    function voiceFinalMatch(query) {
        input.text = query
        input.cursorPosition = query.length
        edited(query)
    }

    implicitHeight: 48
    implicitWidth: 420

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 14
        shadows: root.focused ? [{ "dx": 0, "dy": 4, "blur": 14, "color": Theme.alpha(Theme.primary, 0.12) }]
                              : [{ "dx": 0, "dy": 1, "blur": 6, "color": Qt.rgba(0, 0, 0, 0.025) }]
    }
    PosBox {
        anchors.fill: parent
        radius: 14
        color: root.focused ? Theme.surface : Theme.surfaceMuted
        borderWidth: root.focused ? 1.5 : 1
        borderColor: root.focused ? Theme.alpha(Theme.primary, 0.55) : Theme.alpha(Theme.border, 0.95)
        Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on borderColor { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        spacing: 0

        PosBox {
            id: searchTile
            width: 34
            height: 34
            anchors.verticalCenter: parent.verticalCenter
            radius: 10
            color: root.focused ? root.softBackground : Theme.alpha(Theme.surface, 0.72)
            borderWidth: 1
            borderColor: root.focused ? Theme.alpha(Theme.primary, 0.22) : Theme.alpha(Theme.border, 0.8)
            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
            PosIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                name: "search"
                color: root.focused ? root.softForeground : Theme.inkMuted
            }
        }
        Item { width: 10; height: 1 }

        Item {
            id: inputBox
            width: row.width - searchTile.width - 10 - trailing.width
            height: parent.height

            TextInput {
                id: input
                objectName: "searchInput"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                topPadding: 12
                bottomPadding: 12
                clip: true
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: 600
                color: Theme.ink
                selectionColor: Theme.alpha(Theme.primary, 0.3)
                selectedTextColor: Theme.ink
                selectByMouse: true
                cursorDelegate: Rectangle {
                    width: 2
                    color: Theme.primary
                    visible: input.activeFocus && blink.on
                    Timer {
                        id: blink
                        property bool on: true
                        interval: 530
                        repeat: true
                        running: input.activeFocus
                        onTriggered: on = !on
                    }
                }
                onTextEdited: root.edited(text)
                onAccepted: root.submitted(text)
            }
            PosText {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: input.text.length === 0
                text: L10n.text("menuSearchHint", L10n.revision)
                font.pixelSize: 14
                font.weight: 500
                color: Theme.inkFaint
                elide: Text.ElideRight
            }
        }

        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            PosIconButton {
                id: clearButton
                objectName: "searchClear"
                visible: input.text.length > 0
                width: 34
                height: 34
                radius: 10
                background: Theme.surfaceMuted
                icon: "close"
                iconSize: 18
                color: Theme.inkMuted
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.cleared()
            }
            Item { visible: clearButton.visible; width: 6; height: 1 }

            Item {
                id: heldQr
                objectName: "heldQrChip"
                visible: root.heldQrEnabled
                // The toast that names it ("reopen it beside Scan") goes under it, not over it.
                function publishClear() {
                    if (visible && width > 0)
                        Toasts.setKeepClear(heldQr, heldQr.mapToItem(null, 0, 0, width, height))
                    else
                        Toasts.releaseKeepClear(heldQr)
                }
                onVisibleChanged: Qt.callLater(publishClear)
                onWidthChanged: Qt.callLater(publishClear)
                Connections {
                    target: root
                    function onWidthChanged() { Qt.callLater(heldQr.publishClear) }
                    function onXChanged() { Qt.callLater(heldQr.publishClear) }
                    function onYChanged() { Qt.callLater(heldQr.publishClear) }
                }
                Component.onCompleted: Qt.callLater(publishClear)
                Component.onDestruction: Toasts.releaseKeepClear(heldQr)
                readonly property bool showLabel: root.wide && root.heldQrLabel.trim().length > 0
                width: Math.min(148, qrRow.implicitWidth + 2 * root.chipPadding)
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                PosBox {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.alpha("#059669", 0.10)
                    borderWidth: 1
                    borderColor: Theme.alpha("#059669", 0.45)
                }
                Row {
                    id: qrRow
                    anchors.centerIn: parent
                    spacing: 6
                    PosIcon {
                        width: 16
                        height: 16
                        name: "qr_code"
                        color: Theme.inkFor("#047857", Theme.dark)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PosText {
                        visible: heldQr.showLabel
                        width: Math.min(96, implicitWidth)
                        text: root.heldQrLabel.trim()
                        font.pixelSize: 12
                        font.weight: 700
                        font.letterSpacing: 0.1
                        // The chip's tint over the field lowers the theme ink's margin.
                        color: Theme.readableOn(Theme.inkFor("#047857", Theme.dark),
                                                Qt.tint(Theme.surfaceMuted, Theme.alpha("#059669", 0.10)), 4.8)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: qrMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.heldQrTapped()
                }
                PosToolTip {
                    hovered: qrMouse.containsMouse
                    text: L10n.posText("qrPendingShortcut", "Show the held UPI QR", L10n.revision)
                }
            }
            Item { visible: heldQr.visible; width: 6; height: 1 }

            Loader {
                active: root.voiceEnabled && root.voiceButton !== null
                visible: active
                sourceComponent: root.voiceButton
                anchors.verticalCenter: parent.verticalCenter
                onLoaded: {
                    if (item.hasOwnProperty("searchField"))
                        item.searchField = root
                    if (item.hasOwnProperty("menuItemNames"))
                        item.menuItemNames = Qt.binding(function() { return root.menuItemNames })
                }
            }

            Item {
                id: scanChip
                objectName: "scanChip"
                visible: root.scanEnabled
                width: scanRow.implicitWidth + 2 * root.chipPadding
                height: 32
                anchors.verticalCenter: parent.verticalCenter
                PosBox {
                    anchors.fill: parent
                    radius: 10
                    color: root.focused ? root.softBackground : Theme.alpha(Theme.surface, 0.78)
                    borderWidth: 1
                    borderColor: root.focused ? Theme.alpha(Theme.primary, 0.20) : Theme.alpha(Theme.border, 0.85)
                }
                Row {
                    id: scanRow
                    anchors.centerIn: parent
                    spacing: 6
                    PosIcon {
                        width: 16
                        height: 16
                        name: "scanner"
                        color: root.focused ? root.softForeground : Theme.inkMuted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PosText {
                        objectName: "scanLabel"
                        visible: root.wide
                        text: L10n.text("menuScan", L10n.revision)
                        font.pixelSize: 12
                        font.weight: 700
                        font.letterSpacing: 0.1
                        color: root.focused ? root.softForeground : Theme.inkMuted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: scanMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.scanTapped()
                }
                PosToolTip {
                    hovered: scanMouse.containsMouse
                    text: L10n.text("menuBarcodeTooltip", L10n.revision)
                }
            }
            Item { visible: scanChip.visible; width: 8; height: 1 }
        }
    }

    // The listening pop-up lives in the window's overlay while voice search listens.
    Popup {
        id: listeningPopup
        parent: Overlay.overlay
        visible: root.listening && root.listeningStatus !== null && parent !== null
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        width: parent ? Math.min(420, parent.width - 32) : 0
        x: parent ? (parent.width - width) / 2 : 0
        y: 12
        background: null
        contentItem: Loader {
            sourceComponent: root.listeningStatus
            onLoaded: {
                if (item.hasOwnProperty("transcript"))
                    item.transcript = Qt.binding(function() { return root.transcript })
                if (item.hasOwnProperty("caption"))
                    item.caption = "Searching the menu"
                if (item.hasOwnProperty("pauseAction"))
                    item.pauseAction = function() { if (typeof root.stopHandle === "function") root.stopHandle() }
            }
        }
    }
}
