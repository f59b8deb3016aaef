import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"
import "../register/catalog"

// The UPI QR of an order: amount, QR, countdown and status. Only its own
// buttons close it (its barrier is not dismissible).
Item {
    id: root
    property QtObject state: null

    readonly property bool compact: height < 720 || width < 420
    readonly property real sideMargin: width < 420 ? 16 : 32
    readonly property real topMargin: compact ? 16 : 28
    readonly property color green: "#059669"
    readonly property color red: "#DC2626"

    Connections {
        target: root.state
        function onFinished() { Overlays.closeFrom(root, "done") }
    }
    Binding {
        target: root.state
        when: root.state !== null
        property: "connectivity"
        value: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
    }

    Rectangle {
        id: card
        width: Math.max(0, Math.min(root.width - 2 * root.sideMargin, 520))
        height: Math.min(root.height * 0.9, root.height - 2 * root.topMargin, header.height + bodyColumn.implicitHeight + footer.implicitHeight + 64)
        anchors.centerIn: parent
        radius: 22
        color: Theme.surface
        clip: true

        PosBox {
            id: header
            width: parent.width
            height: 76
            topLeftRadius: 22
            topRightRadius: 22
            bottomLeftRadius: 0
            bottomRightRadius: 0
            gradient: Theme.cta(root.green)
            Rectangle {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 12
                color: "white"
                Image {
                    id: logo
                    anchors.fill: parent
                    anchors.margins: 6
                    visible: status === Image.Ready
                    source: root.state ? root.state.gatewayLogoUrl : ""
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                }
                PosIcon { anchors.centerIn: parent; visible: !logo.visible; width: 24; height: 24; name: "qr_code"; color: root.green }
            }
            Column {
                x: 72
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 72 - 70
                PosText { text: L10n.text("qrScanToPay", L10n.revision); color: "white"; font.pixelSize: 12 }
                PosText { objectName: "gatewayName"; width: parent.width; text: root.state ? root.state.gatewayName : ""; color: "white"; font.pixelSize: 18; font.weight: Font.ExtraBold; elide: Text.ElideRight }
            }
            Column {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Item {
                    objectName: "timerRing"
                    width: 34
                    height: 34
                    anchors.horizontalCenter: parent.horizontalCenter
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: "white"
                        visible: root.state && root.state.hurry
                    }
                    Canvas {
                        id: ring
                        anchors.fill: parent
                        property real progress: root.state ? root.state.timerProgress : 0
                        property color tint: root.state && root.state.hurry ? root.red : "white"
                        onProgressChanged: requestPaint()
                        onTintChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.lineWidth = 3
                            ctx.strokeStyle = Qt.rgba(tint.r, tint.g, tint.b, 0.3)
                            const c = width / 2
                            const r = c - ctx.lineWidth / 2
                            ctx.beginPath(); ctx.arc(c, c, r, 0, 2 * Math.PI); ctx.stroke()
                            ctx.strokeStyle = tint
                            ctx.beginPath(); ctx.arc(c, c, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * progress); ctx.stroke()
                        }
                    }
                    PosText {
                        objectName: "timerLabel"
                        anchors.centerIn: parent
                        text: root.state ? root.state.timerLabel : ""
                        color: root.state && root.state.hurry ? root.red : "white"
                        font.pixelSize: 10
                        font.weight: Font.Bold
                    }
                }
                PosText {
                    objectName: "timerCaption"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.state && root.state.hurry ? L10n.text("qrHurry", L10n.revision) : L10n.text("qrTimeLeft", L10n.revision)
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
            }
        }

        Flickable {
            id: bodyScroll
            anchors.top: header.bottom
            anchors.bottom: footer.top
            width: parent.width
            contentHeight: bodyColumn.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: bodyColumn
                x: 20
                y: 16
                width: parent.width - 40
                spacing: 10
                PosTabularText {
                    objectName: "qrAmount"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.state ? root.state.amountText : ""
                    font.pixelSize: root.compact ? 30 : 34
                    font.weight: Font.ExtraBold
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: orderText.implicitWidth + 20
                    height: 26
                    radius: 13
                    color: Theme.surfaceMuted
                    PosText { id: orderText; anchors.centerIn: parent; text: root.state ? root.state.orderLabel : ""; font.pixelSize: 12; font.weight: Font.Bold }
                }
                // Loading.
                Column {
                    visible: root.state && root.state.loading
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    PosSpinner { anchors.horizontalCenter: parent.horizontalCenter; width: 28; height: 28; color: root.green }
                    PosText { objectName: "qrGenerating"; text: L10n.text("qrGenerating", L10n.revision); color: Theme.inkMuted }
                }
                // The QR.
                Column {
                    visible: root.state && !root.state.loading && root.state.showingQr
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Rectangle {
                        objectName: "qrCard"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: root.compact ? 180 : 228
                        height: width
                        radius: 14
                        color: "white"
                        border.color: Theme.border
                        Image {
                            id: qrImage
                            anchors.fill: parent
                            anchors.margins: 8
                            visible: status === Image.Ready
                            source: root.state ? root.state.qrImageUrl : ""
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        PosSpinner { anchors.centerIn: parent; visible: qrImage.status === Image.Loading; width: 24; height: 24; color: root.green }
                        PosQrCode {
                            objectName: "qrCode"
                            anchors.fill: parent
                            anchors.margins: 4
                            visible: !qrImage.visible && qrImage.status !== Image.Loading && text.length > 0
                            text: root.state ? root.state.upiLink : ""
                            margin: 8
                        }
                        PosIcon {
                            anchors.centerIn: parent
                            visible: !qrImage.visible && qrImage.status !== Image.Loading && (!root.state || root.state.upiLink.length === 0)
                            width: 40
                            height: 40
                            name: "broken_image"
                            color: Theme.inkFaint
                        }
                    }
                    PosText { anchors.horizontalCenter: parent.horizontalCenter; objectName: "qrScanHint"; text: root.state ? (L10n.revision, root.state.scanHint) : ""; color: Theme.inkMuted; font.pixelSize: 12 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: !(root.state && root.state.serverUnreachable)
                        spacing: 8
                        Item {
                            width: 14
                            height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            PosSpinner { anchors.fill: parent; visible: root.state && root.state.checking; color: root.green }
                            Rectangle { anchors.centerIn: parent; visible: !(root.state && root.state.checking); width: 10; height: 10; radius: 5; color: root.green }
                        }
                        PosText { text: L10n.text("qrWaiting", L10n.revision); font.pixelSize: 13 }
                    }
                    // The server does not answer: said in place of the wait,
                    // which would otherwise look as if it were checking.
                    Rectangle {
                        objectName: "qrUnreachable"
                        readonly property var pending: (Theme.dark, Theme.statusColors("pending"))
                        visible: root.state !== null && root.state.serverUnreachable
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(bodyColumn.width, unreachableRow.implicitWidth + 24)
                        height: unreachableRow.implicitHeight + 14
                        radius: 10
                        color: pending.bg
                        Row {
                            id: unreachableRow
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            PosIcon { width: 16; height: 16; name: "cloud_off"; color: parent.parent.pending.fg; anchors.verticalCenter: parent.verticalCenter }
                            PosText {
                                objectName: "qrUnreachableText"
                                width: Math.min(implicitWidth, bodyColumn.width - 48)
                                text: L10n.posText("qrServerUnreachable", "Server not reachable: the payment cannot be confirmed until it answers.", L10n.revision)
                                color: parent.parent.pending.fg
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
                // Unavailable.
                Column {
                    visible: root.state && !root.state.loading && !root.state.showingQr
                    width: parent.width
                    spacing: 10
                    readonly property var pending: (Theme.dark, Theme.statusColors("pending"))
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 52
                        height: 52
                        radius: 26
                        color: parent.pending.bg
                        PosIcon { anchors.centerIn: parent; width: 26; height: 26; name: "warning"; color: parent.parent.pending.fg }
                    }
                    PosText {
                        objectName: "qrError"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.state ? root.state.errorText : ""
                        wrapMode: Text.Wrap
                    }
                    PosDialogButton {
                        objectName: "qrTryAgain"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 160
                        height: 44
                        kind: "outlined"
                        text: L10n.text("commonTryAgain", L10n.revision)
                        onClicked: root.state.retry()
                    }
                }
            }
        }

        Column {
            id: footer
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            x: 16
            width: parent.width - 32
            spacing: 8
            readonly property bool qr: root.state && root.state.showingQr
            PosPrimaryButton {
                objectName: "qrHold"
                visible: footer.qr
                width: parent.width
                height: 50
                text: L10n.posText("qrHoldNewOrder", "Hold & New Order", L10n.revision)
                icon: "pause"
                color: root.green
                action: function() { root.state.holdAndNewOrder() }
            }
            Row {
                width: parent.width
                spacing: 8
                PosDialogButton {
                    objectName: "qrPrint"
                    visible: footer.qr
                    width: (parent.width - 8) / 2
                    height: 46
                    kind: "outlined"
                    enabled: root.state && !root.state.printing
                    // The spinner takes the icon's place while the slip prints.
                    icon: "print"
                    busy: root.state && root.state.printing
                    text: root.state && root.state.printing ? L10n.text("qrPrinting", L10n.revision) : L10n.text("qrPrintSlip", L10n.revision)
                    onClicked: root.state.printSlip()
                }
                PosDialogButton {
                    objectName: "qrCancel"
                    width: footer.qr ? (parent.width - 8) / 2 : parent.width
                    height: 46
                    kind: "outlined"
                    textColor: Theme.inkFor(root.red, Theme.dark)
                    text: L10n.text("commonCancel", L10n.revision)
                    onClicked: root.state.cancelPayment()
                }
            }
        }
    }
}
