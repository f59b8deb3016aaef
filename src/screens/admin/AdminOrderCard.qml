import QtQuick
import QtQuick.Shapes
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// One row of the back-office orders list. card: AdminOrdersState's map.
AdminSurfaceCard {
    id: root
    property var card: ({})
    readonly property color channel: card.channelColour || "#64748B"
    signal tapped()

    padding: 12
    implicitHeight: Math.max(avatar.height, body.implicitHeight) + 24
    tapAction: function() { root.tapped() }

    // The avatar: the token on the channel's gradient, else the logo, else the icon tile.
    Item {
        id: avatar
        width: root.card.token ? Math.max(46, tokenText.implicitWidth + 12) : 46
        height: 46
        Item {
            id: tokenTile
            objectName: "tokenAvatar"
            visible: !!root.card.token
            anchors.fill: parent
            readonly property color from: Theme.fillFor(root.channel)
            readonly property color to: Qt.tint(from, Qt.rgba(0, 0, 0, 0.18))
            // From the top-left corner to the bottom-right one.
            Shape {
                anchors.fill: parent
                // Smooth corners on the GPU renderers.
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.samples: 4
                ShapePath {
                    strokeWidth: -1
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0
                        x2: avatar.width; y2: avatar.height
                        GradientStop { position: 0; color: tokenTile.from }
                        GradientStop { position: 1; color: tokenTile.to }
                    }
                    startX: 12; startY: 0
                    PathLine { x: avatar.width - 12; y: 0 }
                    PathArc { x: avatar.width; y: 12; radiusX: 12; radiusY: 12 }
                    PathLine { x: avatar.width; y: avatar.height - 12 }
                    PathArc { x: avatar.width - 12; y: avatar.height; radiusX: 12; radiusY: 12 }
                    PathLine { x: 12; y: avatar.height }
                    PathArc { x: 0; y: avatar.height - 12; radiusX: 12; radiusY: 12 }
                    PathLine { x: 0; y: 12 }
                    PathArc { x: 12; y: 0; radiusX: 12; radiusY: 12 }
                }
            }
            Column {
                anchors.centerIn: parent
                PosText {
                    objectName: "tokenCaption"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.text("adminTokenShort", L10n.revision)
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 8
                    font.weight: Font.Bold
                    font.letterSpacing: 0.4
                }
                PosText {
                    id: tokenText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.card.token || ""
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.Black
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                }
            }
        }
        AdminRoundedLogo {
            id: avatarLogo
            objectName: "avatarLogo"
            visible: !root.card.token && !!root.card.channelLogo && loaded
            anchors.fill: parent
            cornerRadius: 12
            source: !root.card.token && root.card.channelLogo ? root.card.channelLogo : ""
        }
        PosBox {
            objectName: "avatarIconTile"
            visible: !root.card.token && !avatarLogo.visible
            anchors.fill: parent
            radius: 12
            color: Theme.softBackground(root.channel, Theme.dark)
            borderWidth: 1
            borderColor: Theme.alpha(Theme.softForeground(root.channel, Theme.dark), Theme.dark ? 0.28 : 0.22)
            PosIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: root.card.channelIcon || "receipt"
                color: Theme.softForeground(root.channel, Theme.dark)
            }
        }
    }

    Column {
        id: body
        x: avatar.width + 12
        width: parent.width - x - 22
        spacing: 6
        Item {
            width: parent.width
            height: title.implicitHeight
            PosText {
                id: title
                width: parent.width - amount.implicitWidth - 8
                text: root.card.title || ""
                font.pixelSize: 16
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PosText {
                id: amount
                anchors.right: parent.right
                text: root.card.total || ""
                font.pixelSize: 16
                font.weight: Font.ExtraBold
            }
        }
        Flow {
            width: parent.width
            spacing: 6
            AdminOrderMetaChip {
                label: root.card.channelLabel || ""
                colour: root.channel
                icon: root.card.channelIcon || ""
                logo: root.card.channelLogo || ""
            }
            AdminOrderMetaChip {
                visible: (root.card.typeLabel || "").length > 0
                label: root.card.typeLabel || ""
                colour: "#0F766E"
                icon: root.card.typeIcon || ""
            }
            AdminChip { look: AdminKit.statusChip(root.card.status || "") }
            AdminChip { look: AdminKit.paymentChip(root.card.paymentStatus || "") }
        }
        PosText {
            visible: text.length > 0
            width: parent.width
            text: root.card.facts || ""
            color: Theme.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PosText {
            objectName: "paymentHint"
            visible: text.length > 0
            width: parent.width
            text: root.card.hint || ""
            color: Theme.inkFor("#D97706", Theme.dark)
            font.pixelSize: 13
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    PosIcon {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: "chevron_right"
        color: Theme.inkMuted
    }
}
