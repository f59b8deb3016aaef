import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kovra.Kit
import "qrc:/widgets"

// Start-up could not finish: the controller's message with Retry and
// Change server, in the sign-in page frame.
PosAuthScaffold {
    id: root
    objectName: "connectionErrorCard"

    accent: Theme.primary
    title: L10n.text("connIssueTitle", L10n.revision)
    icon: "error_outline"
    headline: "KOVRA POS"
    fallbackText: "P"
    footnote: L10n.text("connIssueFooter", L10n.revision)
    showClock: false
    contentWidth: 400
    platformLogoHeight: 220
    compactMarkHeight: 36
    stretch: false
    sidePanelAllowed: true

    heroPanel: Component {
        PosBox {
            id: hero
            property color accent
            property string title
            property string icon
            property string headline
            property string footnote
            gradient: Theme.brandGradientOf(accent)

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 56
                spacing: 22

                Rectangle {
                    width: badgeRow.implicitWidth + 28
                    height: 36
                    radius: 18
                    color: Qt.rgba(1, 1, 1, 0.16)
                    Row {
                        id: badgeRow
                        anchors.centerIn: parent
                        spacing: 8
                        PosIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: hero.icon
                            color: "white"
                            width: 18
                            height: 18
                        }
                        PosText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: hero.title
                            color: "white"
                            font.weight: 700
                        }
                    }
                }
                Rectangle {
                    width: 88
                    height: 88
                    radius: 24
                    color: Qt.rgba(1, 1, 1, 0.18)
                    PosAppMark {
                        anchors.centerIn: parent
                        tileOnly: true
                        markSize: 64
                    }
                }
                PosText {
                    width: parent.width
                    text: hero.headline
                    color: "white"
                    font.pixelSize: 40
                    font.weight: 900
                    wrapMode: Text.Wrap
                }
                PosText {
                    width: parent.width
                    visible: hero.footnote.length > 0
                    text: hero.footnote
                    color: "white"
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    PosSurfaceCard {
        width: parent.width
        padding: 24

        Column {
            width: parent.width
            spacing: 14

            PosIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                color: "#E53935"
                width: 48
                height: 48
            }
            PosText {
                objectName: "errorTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.text("commonSomethingWentWrong", L10n.revision)
                font.pixelSize: Theme.headlineSmall.size
                font.weight: Theme.headlineSmall.weight
                font.letterSpacing: Theme.headlineSmall.letterSpacing
            }
            PosText {
                objectName: "errorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Router.hasErrorMessage ? Router.errorMessage : L10n.text("connUnableToReach", L10n.revision)
                color: Theme.inkMuted
            }
            Item { width: 1; height: 4 }
            PosPrimaryButton {
                objectName: "retryButton"
                width: parent.width
                color: root.accent
                icon: "refresh"
                text: L10n.text("commonRetry", L10n.revision)
                action: function() { Router.retry() }
            }
            Button {
                objectName: "changeServerButton"
                anchors.horizontalCenter: parent.horizontalCenter
                flat: true
                text: L10n.text("commonChangeServer", L10n.revision)
                font.family: Theme.fontFamily
                font.capitalization: Font.MixedCase
                font.pixelSize: 15
                font.weight: 700
                Material.foreground: Theme.inkFor(root.accent, Theme.dark)
                onClicked: Router.changeServer()
            }
        }
    }
}
