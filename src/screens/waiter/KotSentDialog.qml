import QtQuick
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"

// The round is with the kitchen: its token (or number), the table, and Done.
Item {
    id: root
    objectName: "kotSentDialog"
    property string orderNumber: ""
    property string tableLabel: ""
    property string token: ""
    readonly property alias kot: kotState

    WaiterKotSentState {
        id: kotState
        orderNumber: root.orderNumber
        tableLabel: root.tableLabel
        token: root.token
    }

    readonly property real sideMargin: kotState.sideMargin(Window.width)
    implicitWidth: 360 + 2 * sideMargin
    implicitHeight: card.height + 48

    Rectangle {
        id: card
        width: Math.min(360, root.width - 2 * root.sideMargin)
        height: content.implicitHeight + 48
        anchors.centerIn: parent
        radius: 24
        color: Theme.surface
        Column {
            id: content
            x: 20; y: 24
            width: parent.width - 40
            spacing: 10
            PosText { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: L10n.text("waiterKotSentTitle", L10n.revision); font.pixelSize: 20; font.weight: Font.ExtraBold }
            PosText { objectName: "kotHeadline"; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: kotState.headline; textFormat: Text.PlainText; font.pixelSize: 30; font.weight: Font.Black; color: "#10B981" }
            PosText { objectName: "kotDetail"; visible: kotState.detail.length > 0; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: kotState.detail; textFormat: Text.PlainText; color: Theme.inkMuted }
            Item {
                width: 148; height: 148
                anchors.horizontalCenter: parent.horizontalCenter
                Canvas {
                    id: confetti
                    anchors.fill: parent
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const specks = [[0.90, 0.70, "#F97316", "square"], [0.70, 0.90, "#A855F7", "diamond"],
                                        [0.42, 0.94, "#EF4444", "dot"], [0.18, 0.82, "#84CC16", "squiggle"]]
                        for (const s of specks) {
                            const x = 74 + Math.cos(2 * Math.PI * s[0]) * s[1] * 0.48 * 148
                            const y = 74 + Math.sin(2 * Math.PI * s[0]) * s[1] * 0.48 * 148
                            ctx.fillStyle = s[2]
                            ctx.strokeStyle = s[2]
                            ctx.beginPath()
                            if (s[3] === "dot") {
                                ctx.arc(x, y, 4.5, 0, 2 * Math.PI)
                                ctx.fill()
                            } else if (s[3] === "square") {
                                ctx.save(); ctx.translate(x, y); ctx.rotate(0.4)
                                ctx.roundedRect(-4, -4, 8, 8, 1.5, 1.5)
                                ctx.fill(); ctx.restore()
                            } else if (s[3] === "diamond") {
                                ctx.moveTo(x, y - 5.5); ctx.lineTo(x + 5, y); ctx.lineTo(x, y + 5.5); ctx.lineTo(x - 5, y)
                                ctx.closePath(); ctx.fill()
                            } else {
                                ctx.lineWidth = 2.4; ctx.lineCap = "round"
                                ctx.moveTo(x - 6, y)
                                ctx.quadraticCurveTo(x - 2, y - 6, x + 2, y)
                                ctx.quadraticCurveTo(x + 6, y + 6, x + 9, y)
                                ctx.stroke()
                            }
                        }
                    }
                }
                PosShadow {
                    anchors.centerIn: parent
                    width: 88 + 2 * spread; height: 88 + 2 * spread
                    radius: 44
                    shadows: [{ "dx": 0, "dy": 8, "blur": 24, "color": Qt.rgba(0.063, 0.725, 0.506, 0.35) }]
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 88; height: 88; radius: 44
                    color: "#10B981"
                    PosIcon { anchors.centerIn: parent; width: 48; height: 48; name: "check"; color: "white" }
                }
            }
            PosText { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.WordWrap; text: L10n.text("waiterKotSentSubtitle", L10n.revision); color: Theme.inkMuted }
            PosDialogButton {
                objectName: "kotSentDone"
                width: parent.width
                height: 50
                fill: "#10B981"
                text: L10n.text("commonDone", L10n.revision)
                onClicked: Overlays.closeFrom(root, true)
            }
        }
        PosIconButton {
            objectName: "kotSentClose"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            width: 36; height: 36
            background: "#EF4444"
            color: "white"
            icon: "close"
            onClicked: Overlays.closeFrom(root, true)
        }
    }
}
