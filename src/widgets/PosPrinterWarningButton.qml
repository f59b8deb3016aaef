import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Printing

// The header's printer warning: a tinted icon tile, shown only while a check
// found a problem with the chosen printer; a tap opens the issue menu below
// it. Every rule is in PosPrinterWarningButtonState.
Item {
    id: root
    objectName: "printerWarningButton"

    property QtObject printerStatus: typeof PrinterStatusService !== "undefined" ? PrinterStatusService : null
    property real barHeight: 38
    readonly property alias buttonState: warning
    readonly property var colors: (Theme.dark, Theme.statusColors(warning.tone))
    // Printer setup is opened by whoever places the button.
    signal setupRequested()

    visible: warning.shown
    implicitWidth: visible ? tile.width : 0
    implicitHeight: barHeight

    PosPrinterWarningButtonState {
        id: warning
        printerStatus: root.printerStatus
        onSetupRequested: root.setupRequested()
        onMenuOpenChanged: {
            if (menuOpen)
                menu.open()
            else
                menu.close()
        }
    }

    Rectangle {
        id: tile
        objectName: "printerWarningTile"
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.header(34)
        height: Theme.header(34)
        radius: 10
        color: root.colors.bg
        border.width: mouse.containsMouse || root.activeFocus ? 1 : 0
        border.color: Theme.alpha(root.colors.fg, 0.4)
        PosIcon {
            anchors.centerIn: parent
            width: Theme.header(18)
            height: Theme.header(18)
            name: warning.icon
            color: root.colors.fg
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: warning.toggleMenu()
        }
        PosToolTip {
            hovered: mouse.containsMouse && !menu.visible
            delay: 600
            text: warning.title
        }
    }

    Popup {
        id: menu
        objectName: "printerIssueMenu"
        y: root.height + 6
        x: Math.min(0, root.width - width)
        width: 280
        padding: 14
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: warning.closeMenu()
        background: Rectangle {
            radius: 14
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
        }
        contentItem: Column {
            spacing: 12
            Row {
                width: parent.width
                spacing: 10
                Rectangle {
                    width: 38
                    height: 38
                    radius: 10
                    color: root.colors.bg
                    PosIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        name: warning.icon
                        color: root.colors.fg
                    }
                }
                Column {
                    width: parent.width - 48
                    anchors.verticalCenter: parent.verticalCenter
                    PosText {
                        objectName: "printerIssueTitle"
                        width: parent.width
                        text: warning.title
                        wrapMode: Text.Wrap
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                    }
                    PosText {
                        objectName: "printerIssueName"
                        visible: text.length > 0
                        width: parent.width
                        text: warning.printerName
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        color: Theme.inkMuted
                    }
                }
            }
            PosText {
                objectName: "printerIssueBody"
                width: parent.width
                text: warning.body
                wrapMode: Text.Wrap
                font.pixelSize: 13
                lineHeight: 1.2
                color: Theme.inkMuted
            }
            Item {
                width: parent.width
                height: setupButton.height
                PosDialogButton {
                    objectName: "printerRecheck"
                    anchors.left: parent.left
                    kind: "text"
                    textColor: Theme.inkMuted
                    enabled: !warning.rechecking
                    text: L10n.text("statusPrinterRecheck", L10n.revision)
                    onClicked: warning.recheck()
                }
                PosDialogButton {
                    id: setupButton
                    objectName: "printerOpenSetup"
                    anchors.right: parent.right
                    fill: root.colors.fg
                    // White on the light dark-theme tints would not read.
                    textColor: Theme.onColor(root.colors.fg)
                    text: L10n.text("printerSetupTitle", L10n.revision)
                    onClicked: warning.openSetup()
                }
            }
        }
    }
}
