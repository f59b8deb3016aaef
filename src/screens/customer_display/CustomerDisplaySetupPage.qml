import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// QR display pairing: the pairing QR, the connection state, the network
// choice and the connected displays. Every rule lives in CustomerDisplaySetupPageState.
Item {
    id: root
    objectName: "customerDisplaySetupPage"
    property QtObject state: null

    readonly property string layout: state ? state.layoutFor(body.width, body.height) : "narrow"
    readonly property bool wide: layout !== "narrow"
    readonly property real margin: state ? state.sideMargin(body.width) : 16
    readonly property real contentWidth: state ? state.contentWidth(body.width) : body.width
    readonly property real baseQrSize: state ? state.qrSize(body.width) : 140
    readonly property color green: "#079B35"
    readonly property color red: "#D32F2F"

    function closePage() { Overlays.dismissFrom(root) }

    // Taps on the page stay on it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }
    Rectangle { anchors.fill: parent; color: Theme.canvas }

    Item {
        id: appBar
        width: parent.width
        height: 60
        PosText {
            objectName: "pairingTitle"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "QR Display Pairing"
            font.pixelSize: 19
            font.weight: Font.Bold
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Rectangle {
                objectName: "statusPill"
                visible: root.width >= 620
                anchors.verticalCenter: parent.verticalCenter
                height: 30
                radius: 15
                width: pillRow.implicitWidth + 24
                color: root.state ? root.state.statusPillColor : "transparent"
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8; height: 8; radius: 4
                        color: root.state ? root.state.statusDotColor : "transparent"
                    }
                    PosText {
                        objectName: "statusPillText"
                        text: root.state ? root.state.statusPillText : ""
                        color: "#1F2A24"
                        font.weight: Font.DemiBold
                    }
                }
            }
            PosIconButton {
                objectName: "pairingClose"
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40
                icon: "close"
                tooltip: "Close"
                color: Theme.ink
                onClicked: root.closePage()
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Flickable {
            id: flick
            anchors.fill: parent
            clip: true
            interactive: root.layout !== "wide"
            contentWidth: width
            contentHeight: column.y + column.height + 24
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                x: (body.width - root.contentWidth) / 2
                y: 20
                width: root.contentWidth
                spacing: 18

                Row {
                    spacing: 14
                    width: parent.width
                    Rectangle {
                        width: 48; height: 48; radius: 14
                        color: Theme.alpha(Theme.primary, 0.12)
                        PosIcon { anchors.centerIn: parent; width: 26; height: 26; name: "phone_iphone"; color: Theme.primary }
                    }
                    Column {
                        width: parent.width - 62
                        spacing: 4
                        PosText { text: "Connect QR Display"; font.pixelSize: 20; font.weight: Font.Bold }
                        PosText {
                            width: parent.width
                            wrapMode: Text.Wrap
                            color: Theme.inkMuted
                            text: "Connect both devices to the same Wi-Fi, then open QR Display and scan the code below.\nOnce paired, payment QR codes will appear automatically on the phone."
                        }
                    }
                }

                // Narrow: one under the other. Wide: side by side, filling the
                // height left (or 430 high when the page scrolls). The cards read
                // sideHeight, never cards.height: while the layout flips, a card's
                // height is read before its own binding has seen the flip.
                Item {
                    id: cards
                    width: parent.width
                    readonly property real sideHeight: root.layout === "wideScroll" ? 430
                        : Math.max(360, body.height - 20 - 18 * 4 - 48 - devicesCard.height - reminder.height - 24)
                    height: root.wide ? sideHeight : scanCard.height + 18 + connectionCard.height

                    CustomerDisplaySetupPageCard {
                        id: scanCard
                        width: root.wide ? (parent.width - 18) / 2 : parent.width
                        height: root.wide ? cards.sideHeight : implicitHeight
                        readonly property string area: root.state ? root.state.scanArea : "progress"
                        readonly property real areaSize: root.wide
                            ? Math.max(64, Math.min(root.baseQrSize, width - 40,
                                                    height - scanHead.height - scanFoot.height - 40 - 24 - (area === "qr" ? 16 : 0)))
                            : root.baseQrSize
                        implicitHeight: scanColumn.implicitHeight + 40

                        Column {
                            id: scanColumn
                            x: 20; y: 20
                            width: parent.width - 40
                            spacing: 12
                            Column {
                                id: scanHead
                                width: parent.width
                                spacing: 4
                                PosText { text: "Scan to Pair"; font.pixelSize: 18; font.weight: Font.Bold }
                                PosText { width: parent.width; wrapMode: Text.Wrap; color: Theme.inkMuted; text: "Open the QR Display app on your Android phone and scan this code." }
                            }
                            Item {
                                width: parent.width
                                height: scanCard.areaSize
                                Item {
                                    objectName: "pairingArea"
                                    width: scanCard.areaSize
                                    height: scanCard.areaSize
                                    anchors.horizontalCenter: parent.horizontalCenter

                                    PosText {
                                        objectName: "pairingError"
                                        visible: scanCard.area === "error"
                                        anchors.fill: parent
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                        wrapMode: Text.Wrap
                                        color: Theme.inkFor(root.red, Theme.dark)
                                        font.weight: Font.Bold
                                        text: root.state ? root.state.errorText : ""
                                    }
                                    Rectangle {
                                        visible: scanCard.area === "qr"
                                        anchors.fill: parent
                                        color: "white"
                                        radius: 12
                                        border.color: "#E3E6EA"
                                        PosQrCode {
                                            objectName: "pairingQr"
                                            anchors.fill: parent
                                            anchors.margins: 8
                                            text: scanCard.area === "qr" && root.state ? root.state.pairingData : ""
                                            color: "black"
                                        }
                                    }
                                    Column {
                                        visible: scanCard.area === "paired"
                                        anchors.centerIn: parent
                                        spacing: 10
                                        PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "shield"; color: root.green }
                                        PosText { objectName: "pairedText"; anchors.horizontalCenter: parent.horizontalCenter; text: "Secure display paired"; font.weight: Font.Bold }
                                        PosDialogButton {
                                            objectName: "pairAnother"
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            kind: "outlined"
                                            text: "Pair another display"
                                            onClicked: root.state.refreshPairingCode()
                                        }
                                    }
                                    PosSpinner {
                                        visible: scanCard.area === "progress"
                                        anchors.centerIn: parent
                                        width: 36; height: 36
                                        color: Theme.primary
                                    }
                                }
                            }
                            Row {
                                id: scanFoot
                                spacing: 8
                                anchors.horizontalCenter: parent.horizontalCenter
                                PosIcon { width: 18; height: 18; name: "shield"; color: Theme.inkMuted }
                                PosText { text: "Keep the app open while pairing."; color: Theme.inkMuted }
                            }
                        }
                    }
                    CustomerDisplaySetupPageCard {
                        id: connectionCard
                        x: root.wide ? scanCard.width + 18 : 0
                        y: root.wide ? 0 : scanCard.height + 18
                        width: root.wide ? (parent.width - 18) / 2 : parent.width
                        height: root.wide ? cards.sideHeight : implicitHeight
                        implicitHeight: connectionColumn.implicitHeight + 40
                        clip: true
                        readonly property real fit: root.wide && connectionColumn.implicitHeight + 40 > height
                            ? (height - 40) / connectionColumn.implicitHeight : 1

                        Column {
                            id: connectionColumn
                            x: 20; y: 20
                            width: (connectionCard.width - 40) / connectionCard.fit
                            spacing: 14
                            transformOrigin: Item.TopLeft
                            scale: connectionCard.fit

                            PosText { text: "Connection Status"; font.pixelSize: 18; font.weight: Font.Bold }

                            Rectangle {
                                width: parent.width
                                height: statusRow.implicitHeight + 28
                                radius: 14
                                color: root.state && root.state.failed ? "#FFEEEE" : "#EDF9F1"
                                Row {
                                    id: statusRow
                                    x: 14; y: 14
                                    width: parent.width - 28
                                    spacing: 12
                                    Rectangle {
                                        width: 40; height: 40; radius: 20
                                        color: root.state && root.state.failed ? root.red : root.green
                                        PosIcon {
                                            anchors.centerIn: parent
                                            width: 24; height: 24
                                            name: root.state && root.state.failed ? "error_outline" : "check"
                                            color: "white"
                                        }
                                    }
                                    Column {
                                        width: parent.width - 52
                                        spacing: 2
                                        PosText {
                                            objectName: "connectionTitle"
                                            text: root.state ? root.state.connectionTitle : ""
                                            color: Theme.readableOn(root.state && root.state.failed ? root.red : root.green, statusRow.parent.color)
                                            font.weight: Font.Bold
                                            font.pixelSize: 16
                                        }
                                        PosText {
                                            objectName: "connectionLine"
                                            visible: text.length > 0
                                            width: parent.width
                                            wrapMode: Text.Wrap
                                            color: "#3A4A40"
                                            text: root.state ? root.state.connectionLine : ""
                                        }
                                    }
                                }
                            }

                            Row {
                                width: parent.width
                                spacing: 12
                                Repeater {
                                    model: [["Network", "Wi-Fi", "networkValue"],
                                            ["IP Address", root.state ? root.state.ipAddressText : "", "ipAddressValue"]]
                                    delegate: Rectangle {
                                        required property var modelData
                                        width: (connectionColumn.width - 12) / 2
                                        height: 58
                                        radius: 12
                                        color: Theme.surfaceMuted
                                        Column {
                                            x: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 2
                                            PosText { text: modelData[0]; color: Theme.inkMuted; font.pixelSize: 12 }
                                            PosText { objectName: modelData[2]; text: modelData[1]; font.weight: Font.DemiBold }
                                        }
                                    }
                                }
                            }

                            Column {
                                visible: root.state && root.state.networkChips.length > 0
                                width: parent.width
                                spacing: 8
                                PosText { text: "Customer display network"; color: Theme.inkMuted; font.weight: Font.DemiBold }
                                Flow {
                                    width: parent.width
                                    spacing: 8
                                    Repeater {
                                        model: root.state ? root.state.networkChips : []
                                        delegate: PosChoiceChip {
                                            required property var modelData
                                            objectName: "networkChip_" + modelData.address
                                            text: modelData.label
                                            selected: modelData.selected
                                            onTapped: if (!modelData.selected) root.state.selectConnection(modelData.address)
                                        }
                                    }
                                }
                            }

                            PosText { text: "How to Connect"; font.weight: Font.Bold }
                            Loader {
                                width: parent.width
                                sourceComponent: root.wide ? wideSteps : narrowSteps
                            }
                        }
                    }
                }

                CustomerDisplaySetupPageCard {
                    id: devicesCard
                    width: parent.width

                    implicitHeight: devicesColumn.implicitHeight + 40
                    height: implicitHeight
                    Column {
                        id: devicesColumn
                        x: 20; y: 20
                        width: parent.width - 40
                        spacing: 12
                        Item {
                            width: parent.width
                            height: 40
                            PosText {
                                objectName: "devicesHeader"
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.state ? root.state.devicesHeader : ""
                                font.pixelSize: 18
                                font.weight: Font.Bold
                            }
                            PosDialogButton {
                                objectName: "devicesRefresh"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                kind: "outlined"
                                text: "Refresh"
                                onClicked: root.state.restart()
                            }
                        }
                        Rectangle {
                            width: parent.width
                            height: root.state && root.state.devices.length > 0 ? list.height : empty.height + 32
                            radius: 14
                            color: Theme.surfaceMuted
                            Column {
                                id: list
                                width: parent.width
                                visible: root.state && root.state.devices.length > 0
                                Repeater {
                                    model: root.state ? root.state.devices : []
                                    delegate: Item {
                                        required property var modelData
                                        required property int index
                                        width: list.width
                                        height: 64
                                        Rectangle { visible: index > 0; width: parent.width - 24; x: 12; height: 1; color: Theme.border }
                                        Column {
                                            x: 16
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 2
                                            PosText { objectName: "deviceName_" + index; text: modelData.name; font.weight: Font.DemiBold }
                                            PosText { objectName: "deviceDetail_" + index; text: modelData.detail; color: Theme.inkMuted; font.pixelSize: 12 }
                                        }
                                        Row {
                                            anchors.right: parent.right
                                            anchors.rightMargin: 8
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 4
                                            PosIconButton {
                                                objectName: "deviceDisconnect_" + index
                                                width: 40; height: 40
                                                icon: "link_off"
                                                tooltip: "Disconnect"
                                                color: root.red
                                                onClicked: root.state.disconnectDevice(modelData.deviceId)
                                            }
                                        }
                                    }
                                }
                            }
                            Column {
                                id: empty
                                visible: !list.visible
                                y: 16
                                width: parent.width
                                spacing: 6
                                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: "No device connected"; font.weight: Font.Bold }
                                PosText { visible: root.state !== null && root.state.phase === "waiting"; anchors.horizontalCenter: parent.horizontalCenter; text: "Scan the pairing QR from the Android phone."; color: Theme.inkMuted }
                                Row {
                                    objectName: "waitingForConnection"
                                    visible: root.state !== null && root.state.phase === "waiting"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 6
                                    PosIcon { width: 16; height: 16; name: "wifi"; color: Theme.inkMuted }
                                    PosText { text: "Waiting for connection..."; color: Theme.inkMuted; font.pixelSize: 12 }
                                }
                            }
                        }
                    }
                }

                Row {
                    id: reminder
                    spacing: 10
                    width: parent.width
                    PosIcon { width: 20; height: 20; name: "shield"; color: Theme.inkMuted }
                    Column {
                        width: parent.width - 30
                        spacing: 2
                        PosText { text: "Keep the POS app open while pairing."; font.weight: Font.DemiBold }
                        PosText { text: "On Windows, allow private-network access if Firewall asks."; color: Theme.inkMuted; wrapMode: Text.Wrap; width: parent.width }
                    }
                }
            }
        }
    }

    Component {
        id: wideSteps
        Row {
            spacing: 10
            Repeater {
                model: ["Open the QR Display app.", "Scan the QR code.", "Wait for Connected."]
                delegate: Row {
                    required property var modelData
                    required property int index
                    spacing: 6
                    width: (parent.width - 20) / 3
                    CustomerDisplaySetupPageStepNumber { number: index + 1 }
                    PosText { width: parent.width - 32; wrapMode: Text.Wrap; text: modelData; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }
    Component {
        id: narrowSteps
        Column {
            spacing: 0
            Repeater {
                model: ["Open QR Display app on your Android phone.", "Scan the QR code shown on the left.", "Wait for the Connected status."]
                delegate: Row {
                    required property var modelData
                    required property int index
                    spacing: 10
                    Column {
                        CustomerDisplaySetupPageStepNumber { number: index + 1 }
                        Rectangle { visible: index < 2; x: 12; width: 2; height: 14; color: Theme.border }
                    }
                    PosText { text: modelData; y: 4 }
                }
            }
        }
    }

}
