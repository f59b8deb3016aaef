import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kovra.Kit
import "qrc:/widgets"

// The saved printer: its name, connection and health, with Test print, Open
// drawer and Clear.
SetupCard {
    id: root
    objectName: "selectedPrinterCard"
    property QtObject state: null
    property color accent: Theme.primary

    readonly property color toneColor: Theme.statusColors(state ? state.cardTone : "failed").fg
    readonly property bool locked: state ? (state.testing || state.drawerBusy) : true
    readonly property string iconName: {
        const c = state ? state.savedConnection : ""
        return c === "usb" ? "usb" : c === "bluetooth" ? "bluetooth_connected" : c === "network" ? "lan" : "print"
    }

    Column {
        width: parent.width
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(48, nameColumn.implicitHeight)
            Rectangle {
                id: iconTile
                width: 48
                height: 48
                radius: 14
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.softBackground(root.accent, Theme.dark)
                PosIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: root.iconName
                    color: Theme.softForeground(root.accent, Theme.dark)
                }
            }
            Column {
                id: nameColumn
                anchors.left: iconTile.right
                anchors.leftMargin: 12
                anchors.right: clearButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                PosText {
                    width: parent.width
                    text: root.state ? root.state.savedName : ""
                    font.pixelSize: 16
                    font.weight: 800
                    elide: Text.ElideRight
                }
                PosText {
                    objectName: "printerStatusLine"
                    width: parent.width
                    text: root.state ? root.state.cardStatusLine : ""
                    color: root.toneColor
                    font.pixelSize: 13
                    font.weight: 600
                    elide: Text.ElideRight
                }
            }
            PosIconButton {
                id: clearButton
                objectName: "clearPrinterButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                icon: "close"
                iconSize: 20
                color: Theme.inkMuted
                enabled: !root.locked
                opacity: enabled ? 1 : 0.4
                tooltip: L10n.text("commonClear", L10n.revision)
                onClicked: root.state.clear()
            }
        }

        // Keeps the tallest issue this printer has shown: a check that clears
        // or brings the text back moves nothing below it (the form's fields).
        Item {
            id: issueArea
            objectName: "printerIssueArea"
            width: parent.width
            readonly property string printer: root.state ? root.state.savedConnection + " " + root.state.savedAddress : ""
            property string heldFor: ""
            property real held: 0
            readonly property real shown: issueText.text.length > 0 ? issueText.implicitHeight : 0
            height: Math.max(shown, heldFor === printer ? held : 0)
            visible: height > 0

            function hold() {
                if (heldFor !== printer) {
                    heldFor = printer
                    held = 0
                }
                held = Math.max(held, shown)
            }
            onShownChanged: hold()
            onPrinterChanged: hold()
            // A new width wraps the text anew; what was held for the old one no longer fits it.
            onWidthChanged: { held = 0; hold() }
            Component.onCompleted: hold()

            PosText {
                id: issueText
                objectName: "printerIssue"
                width: parent.width
                visible: text.length > 0
                text: root.state ? root.state.cardIssueMessage : ""
                // Only a printer that is not ready has an issue.
                color: Theme.statusColors("failed").fg
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        Flow {
            width: parent.width
            spacing: 10
            PosDialogButton {
                objectName: "testPrintButton"
                kind: "filled"
                fill: root.accent
                enabled: !root.locked
                text: L10n.text("printerTestPrint", L10n.revision)
                icon: root.state && root.state.testing ? "" : "print"
                onClicked: root.state.testPrint()
                BusyIndicator {
                    visible: running
                    running: root.state ? root.state.testing : false
                    width: 26
                    height: 26
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    Material.accent: "white"
                }
            }
            PosDialogButton {
                objectName: "drawerButton"
                visible: root.state ? root.state.showDrawer : false
                kind: "outlined"
                enabled: !root.locked
                text: "Open drawer"
                icon: "point_of_sale"
                onClicked: root.state.kickDrawer()
            }
        }
    }
}
