import QtQuick
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// The branded side panel of the sign-in frame: badge, logo or monogram,
// brand name, optional subtitle, status row and clock, and a footer.
// Holds no state; a running clock comes from a new clockTime.
Item {
    id: root

    property color accent: Theme.primary
    property string title: ""
    property string icon: ""
    property string headline: ""
    property string restaurantLogoUrl: ""
    property string subtitle: ""
    property string personLine: ""
    property string initial: ""
    property var clockTime: null
    property string fallbackText: ""
    property string footnote: ""
    property bool showClock: false
    // Without a restaurant logo the tile shows the application's mark; a
    // screen about a person (the lock screen) shows its monogram letter.
    property bool appMark: true

    AuthHeroModel {
        id: model
        logoUrl: root.restaurantLogoUrl
        statusText: root.personLine
        statusLetter: root.initial
        time: root.clockTime instanceof Date ? root.clockTime : new Date(NaN)
    }

    clip: true

    PosBox {
        anchors.fill: parent
        gradient: Theme.brandGradientOf(root.accent)
    }
    Rectangle {
        width: 260; height: 260; radius: 130
        x: parent.width + 80 - width
        y: -60
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    Rectangle {
        width: 320; height: 320; radius: 160
        x: -100
        y: parent.height + 80 - height
        color: Qt.rgba(1, 1, 1, 0.05)
    }

    Item {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 44
        anchors.rightMargin: 44
        anchors.topMargin: 36
        anchors.bottomMargin: 28

        // Free space is split 2 : 3 around the brand block.
        readonly property real freeSpace: Math.max(0, height - badge.height - brand.height - bottom.height)

        Rectangle {
            id: badge
            objectName: "heroBadge"
            width: badgeRow.implicitWidth + 24
            height: badgeRow.implicitHeight + 12
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.16)
            Row {
                id: badgeRow
                anchors.centerIn: parent
                spacing: 6
                PosIcon {
                    objectName: "heroBadgeIcon"
                    visible: valid
                    name: root.icon
                    width: visible ? 14 : 0
                    height: 14
                    color: Qt.rgba(1, 1, 1, 0.95)
                    anchors.verticalCenter: parent.verticalCenter
                }
                PosText {
                    objectName: "heroBadgeTitle"
                    text: root.title
                    color: Qt.rgba(1, 1, 1, 0.95)
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    font.letterSpacing: 0.2
                }
            }
        }

        Column {
            id: brand
            width: parent.width
            y: badge.height + content.freeSpace * 2 / 5

            Item {
                width: parent.width
                height: model.hasLogo ? logoCard.height : 88

                Rectangle {
                    id: monogramTile
                    objectName: "heroMonogram"
                    visible: !model.hasLogo
                    width: 88; height: 88; radius: 22
                    border.color: Qt.rgba(1, 1, 1, 0.22)
                    color: Qt.rgba(1, 1, 1, 0.16)
                    border.width: 1
                    PosAppMark {
                        visible: root.appMark
                        anchors.centerIn: parent
                        tileOnly: true
                        markSize: 64
                    }
                    PosText {
                        visible: !root.appMark
                        anchors.centerIn: parent
                        text: root.fallbackText
                        color: "white"
                        font.pixelSize: 32
                        font.weight: Font.Black
                        font.letterSpacing: -0.5
                    }
                }

                Item {
                    id: logoCard
                    visible: model.hasLogo
                    width: Math.max(88, Math.min(200, logo.implicitWidth) + 24)
                    height: Math.max(88, logo.implicitHeight + 24)
                    PosShadow {
                        objectName: "heroLogoShadow"
                        anchors.fill: parent
                        anchors.margins: -spread
                        radius: 20
                        // Its own, deeper than a card's: the logo floats over the gradient.
                        shadows: [{ "dx": 0, "dy": 14, "blur": 28, "color": Qt.rgba(0, 0, 0, 0.18) }]
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: "white"
                    }
                    PosNetworkLogo {
                        id: logo
                        anchors.centerIn: parent
                        width: implicitWidth
                        height: implicitHeight
                        url: model.hasLogo ? model.logoUrl : ""
                        maxWidth: 200
                        logoHeight: 52
                        squareSize: 88
                        alignment: Qt.AlignLeft | Qt.AlignVCenter
                    }
                    PosText {
                        objectName: "heroLogoFallback"
                        anchors.centerIn: parent
                        visible: logo.failed
                        text: root.fallbackText
                        color: root.accent
                        font.pixelSize: 28
                        font.weight: Font.Black
                    }
                }
            }

            Item { width: 1; height: 22 }
            PosText {
                width: parent.width
                text: root.headline
                color: "white"
                wrapMode: Text.Wrap
                font.pixelSize: 40
                font.weight: Font.Black
                font.letterSpacing: -1
                lineHeight: 1.05
            }

            Item { width: 1; height: 8; visible: root.subtitle.length > 0 }
            PosText {
                width: parent.width
                visible: root.subtitle.length > 0
                text: root.subtitle
                color: "white"
                wrapMode: Text.Wrap
                font.pixelSize: 16
                font.weight: Font.Medium
            }

            Item { width: 1; height: 18; visible: model.hasStatus }
            Row {
                objectName: "heroStatus"
                visible: model.hasStatus
                width: parent.width
                spacing: 10
                Rectangle {
                    width: 32; height: 32; radius: 16
                    color: Qt.rgba(0, 0, 0, 0.2)
                    PosText {
                        anchors.centerIn: parent
                        text: model.statusInitial
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.ExtraBold
                    }
                }
                PosText {
                    width: parent.width - 42
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.personLine
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
        }

        Column {
            id: bottom
            width: parent.width
            anchors.bottom: parent.bottom

            Row {
                visible: root.showClock
                spacing: 8
                PosText {
                    id: clock
                    objectName: "heroClock"
                    text: model.clockText
                    color: "white"
                    font.pixelSize: 56
                    font.weight: Font.Black
                    font.letterSpacing: -1.5
                    lineHeight: 1
                }
                PosText {
                    anchors.bottom: clock.bottom
                    anchors.bottomMargin: 8
                    text: model.markerText
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }
            Item { width: 1; height: 6; visible: root.showClock }
            PosText {
                visible: root.showClock
                text: model.dateText
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Medium
            }
            Item { width: 1; height: 12; visible: root.showClock && root.footnote.length > 0 }
            PosText {
                width: parent.width
                visible: root.footnote.length > 0
                text: root.footnote
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }
}
