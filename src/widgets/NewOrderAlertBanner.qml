import QtQuick
import Kovra.Kit

// The card of one new-order alert: slides down from 8 % of its height above
// its place while it fades in.
Item {
    id: card
    objectName: "newOrderAlertBanner"

    property var banner
    property real topY: 12
    readonly property color accent: banner ? banner.accent : "transparent"
    // The accent as text on the card, and as a fill under white text.
    readonly property color ink: Theme.inkFor(accent, Theme.dark)
    readonly property color fill: Theme.fillFor(accent)
    readonly property bool dark: Theme.dark

    height: column.implicitHeight + 2 * 16
    y: topY - (1 - enter.progress) * 0.08 * height
    opacity: enter.progress

    QtObject {
        id: enter
        property real progress: 0
    }
    NumberAnimation {
        target: enter
        property: "progress"
        from: 0
        to: 1
        duration: 280
        easing.type: Easing.OutCubic
        running: true
    }

    // Taps on the card never reach the dim layer.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 20
        shadows: Theme.cardShadows(card.accent)
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.surface
        border.color: Theme.alpha(card.accent, 0.35)
    }

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        // Header band.
        Rectangle {
            width: parent.width
            height: header.implicitHeight + 20
            radius: 14
            color: Theme.alpha(card.accent, card.dark ? 0.18 : 0.10)

            Row {
                id: header
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 12

                Rectangle {
                    id: headerIcon
                    objectName: "newOrderAlertHeaderIcon"
                    width: 48
                    height: 48
                    radius: 14
                    color: card.fill
                    anchors.verticalCenter: parent.verticalCenter

                    Rectangle {
                        visible: card.banner.headerImage.length > 0
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        radius: 9
                        color: "white"
                        clip: true
                        Image {
                            id: platformImage
                            objectName: "newOrderAlertPlatformImage"
                            anchors.fill: parent
                            anchors.margins: 3
                            source: card.banner.headerImage
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            visible: status === Image.Ready
                        }
                        PosIcon {
                            objectName: "newOrderAlertImageFallback"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            visible: platformImage.status === Image.Error || platformImage.status === Image.Null
                            name: "local_shipping"
                            color: card.accent
                        }
                    }
                    PosIcon {
                        visible: card.banner.headerImage.length === 0
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        name: "notifications_active"
                        color: "white"
                    }
                }

                Column {
                    width: header.width - headerIcon.width - header.spacing
                           - (morePill.visible ? morePill.width + header.spacing : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    PosText {
                        objectName: "newOrderAlertPriority"
                        visible: card.banner.marketplace
                        text: L10n.text("marketplacePriorityChip", L10n.revision).toUpperCase()
                        color: card.ink
                        font.pixelSize: 11
                        font.weight: Font.Black
                        font.letterSpacing: 0.8
                    }
                    PosText {
                        objectName: "newOrderAlertTitle"
                        width: parent.width
                        text: card.banner.title
                        font.pixelSize: 19
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                    }
                    PosText {
                        width: parent.width
                        text: card.banner.description
                        color: Theme.inkMuted
                        font.pixelSize: 13
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }

                Rectangle {
                    id: morePill
                    objectName: "newOrderAlertMore"
                    visible: card.banner.extraCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: moreText.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: card.fill
                    PosText {
                        id: moreText
                        objectName: "newOrderAlertMoreText"
                        anchors.centerIn: parent
                        text: L10n.text("newOrderAlertMore", L10n.revision, { "count": card.banner.extraCount })
                        color: "white"
                        font.pixelSize: 12
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }

        // Order panel.
        Rectangle {
            width: parent.width
            height: orderRow.implicitHeight + 24
            radius: 14
            color: card.dark ? "#1E293B" : "#F1F5F9"

            Row {
                id: orderRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12

                // Token badge: filled with the token, else an outlined icon square.
                Rectangle {
                    id: tokenBadge
                    objectName: "newOrderAlertTokenBadge"
                    readonly property bool filled: card.banner.token.length > 0
                    width: filled ? Math.max(64, tokenText.implicitWidth + 20) : 64
                    height: 64
                    radius: 14
                    color: filled ? card.fill : "transparent"
                    border.width: filled ? 0 : 2
                    border.color: card.accent
                    anchors.verticalCenter: parent.verticalCenter

                    Column {
                        visible: tokenBadge.filled
                        anchors.centerIn: parent
                        spacing: 0
                        PosText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: L10n.text("newOrderAlertToken", L10n.revision).toUpperCase()
                            color: "white"
                            font.pixelSize: 10
                            font.weight: Font.Black
                            font.letterSpacing: 0.8
                        }
                        PosText {
                            id: tokenText
                            objectName: "newOrderAlertToken"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: card.banner.token
                            color: "white"
                            font.family: "monospace"
                            font.pixelSize: 24
                            font.weight: Font.Black
                            wrapMode: Text.NoWrap
                        }
                    }
                    PosIcon {
                        objectName: "newOrderAlertTokenIcon"
                        visible: !tokenBadge.filled
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        name: card.banner.marketplace ? "local_shipping" : "receipt"
                        color: card.ink
                    }
                }

                Column {
                    width: orderRow.width - tokenBadge.width - orderRow.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PosText {
                        objectName: "newOrderAlertNumber"
                        width: parent.width
                        text: card.banner.numberText
                        font.family: "monospace"
                        font.pixelSize: card.banner.numberIsBody ? 15 : 18
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                    }
                    PosText {
                        objectName: "newOrderAlertMeta"
                        width: parent.width
                        text: card.banner.metaLine
                        color: Theme.inkMuted
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Flow {
                        width: parent.width
                        spacing: 6
                        visible: card.banner.typeLabel.length > 0 || card.banner.externalId.length > 0
                        Repeater {
                            model: [
                                { "text": card.banner.typeLabel, "color": card.dark ? "#94A3B8" : "#64748B" },
                                { "text": card.banner.externalId, "color": card.ink }
                            ]
                            delegate: Rectangle {
                                required property var modelData
                                visible: modelData.text.length > 0
                                width: chipText.implicitWidth + 16
                                height: 24
                                radius: 12
                                color: Theme.alpha(modelData.color, 0.14)
                                PosText {
                                    id: chipText
                                    anchors.centerIn: parent
                                    text: parent.modelData.text
                                    // Read against the tint as it lies on the order panel.
                                    color: Theme.readableOn(parent.modelData.color,
                                                            Qt.tint(card.dark ? "#1E293B" : "#F1F5F9", parent.color))
                                    font.pixelSize: 12
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }
        }

        // Total.
        Rectangle {
            objectName: "newOrderAlertTotal"
            visible: card.banner.hasTotal
            width: parent.width
            height: 52
            radius: 14
            color: Theme.alpha(card.accent, card.dark ? 0.18 : 0.10)
            PosText {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("newOrderAlertTotal", L10n.revision)
                color: card.ink
                font.weight: Font.Bold
            }
            PosText {
                objectName: "newOrderAlertTotalText"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: card.banner.totalText
                color: card.ink
                font.pixelSize: 22
                font.weight: Font.Black
            }
        }

        PosPrimaryButton {
            objectName: "newOrderAlertDismiss"
            width: parent.width
            text: L10n.text("newOrderAlertDismiss", L10n.revision)
            color: card.fill
            gradient: Theme.flat(card.fill)
            // After the tap, as the dim layer's (NewOrderAlertBannerHost).
            action: function () { Qt.callLater(card.banner.dismiss) }
        }
    }
}
