import QtQuick
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"
import "qrc:/screens/register/workspace"

// Order entry for one table: the catalog and the ticket, then review and
// send to the kitchen or hold. It replaces the waiter shell's tabs.
Rectangle {
    id: root
    objectName: "waiterOrderScreen"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias entry: entryState
    signal closeRequested()
    color: Theme.canvas

    WaiterOrderEntryState {
        id: entryState
        controller: root.controller
        onCloseRequested: root.closeRequested()
    }
    Component.onDestruction: entryState.dispose()

    Item {
        id: header
        width: parent.width
        height: 64
        PosIconButton {
            id: back
            objectName: "waiterOrderBack"
            x: 8
            width: 40; height: 40
            anchors.verticalCenter: parent.verticalCenter
            icon: "chevron_left"
            iconSize: 26
            color: Theme.ink
            tooltip: L10n.text("commonClose", L10n.revision)
            onClicked: entryState.close()
        }
        Rectangle {
            id: tableIcon
            anchors.left: back.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 40; height: 40; radius: 12
            color: Theme.softBackground(Theme.primary, Theme.dark)
            PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "table_restaurant"; color: Theme.softForeground(Theme.primary, Theme.dark) }
        }
        Column {
            anchors.left: tableIcon.right
            anchors.leftMargin: 10
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            PosText { objectName: "waiterOrderTitle"; width: parent.width; text: entryState.title; textFormat: Text.PlainText; font.pixelSize: 18; font.weight: Font.ExtraBold; elide: Text.ElideRight; maximumLineCount: 1 }
            PosText { objectName: "waiterOrderSubtitle"; width: parent.width; text: entryState.subtitle; textFormat: Text.PlainText; font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                objectName: "waiterOrderCount"
                visible: entryState.itemCount >= 1
                width: countText.implicitWidth + 16; height: 26; radius: 13
                color: Theme.fillFor(Theme.primary)
                anchors.verticalCenter: parent.verticalCenter
                PosText { id: countText; anchors.centerIn: parent; text: "+" + entryState.itemCount; color: "white"; font.weight: Font.ExtraBold; font.pixelSize: 12 }
            }
            PosAppBarThemeButton { anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Rectangle {
        id: sentNotice
        objectName: "waiterSentNotice"
        anchors.top: header.bottom
        x: 12
        width: parent.width - 24
        visible: entryState.sentNotice.length > 0
        height: visible ? noticeColumn.implicitHeight + 16 : 0
        radius: 12
        color: Theme.softBackground("#10B981", Theme.dark)
        PosIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "check_circle"; color: Theme.softForeground("#10B981", Theme.dark) }
        Column {
            id: noticeColumn
            x: 38; y: 8
            width: parent.width - 48
            PosText { text: entryState.sentNotice; font.weight: Font.Bold; color: Theme.softForeground("#10B981", Theme.dark) }
            PosText { width: parent.width; text: L10n.text("waiterNewItemsHint", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
        }
    }

    WaiterShiftBanner {
        id: shiftBanner
        controller: root.controller
        anchors.top: sentNotice.bottom
        anchors.topMargin: visible ? 8 : 0
        x: 12
        width: parent.width - 24
    }

    Rectangle {
        id: divider
        anchors.top: shiftBanner.bottom
        anchors.topMargin: sentNotice.visible || shiftBanner.visible ? 8 : 0
        width: parent.width
        height: 1
        color: Theme.border
    }

    PosRegisterWorkspace {
        id: workspace
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        controller: root.controller
        primaryLabel: L10n.text("waiterSendToKitchen", L10n.revision)
        primaryIcon: "soup_kitchen"
        primaryColor: "#10B981"
        lockServiceContext: true
        Component.onCompleted: entryState.attachWorkspace(workspaceState)
    }

    Loader {
        objectName: "orderPreviewLoader"
        anchors.fill: parent
        active: entryState.previewOpen
        sourceComponent: OrderPreviewScreen {
            preview: entryState.preview
            onAnswered: function(result) { entryState.answerPreview(result) }
        }
    }
}
