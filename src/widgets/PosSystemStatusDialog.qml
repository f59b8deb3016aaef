import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.SettingsKit

// "System Status": is everything this register depends on working now?
PosDialogShell {
    id: root
    objectName: "systemStatusDialog"
    // The gallery's pictures give a state of their own.
    property QtObject preview: null
    readonly property QtObject status: preview ? preview : ownStatus

    PosSystemStatusDialogState {
        id: ownStatus
        connectivity: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
        printerStatus: typeof PrinterStatusService !== "undefined" ? PrinterStatusService : null
        scanner: typeof ScannerConnectionService !== "undefined" ? ScannerConnectionService : null
        onCloseRequested: Overlays.dismissFrom(root)
    }
    Component.onCompleted: if (!preview) Qt.callLater(ownStatus.start)
    Component.onDestruction: ownStatus.stop()

    title: "System Status"
    subtitle: status.summary
    icon: status.allReady ? "check_circle_outline" : "warning"
    accent: status.allReady ? "#16A34A" : "#D97706"
    maxWidth: 400
    maxHeightFraction: 0.85
    closeAction: function() { Overlays.dismissFrom(root) }

    Column {
        width: parent.width
        spacing: 8
        Repeater {
            model: status.rows
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                readonly property color tint: modelData.ok ? "#16A34A" : "#D97706"
                objectName: "statusRow" + index
                width: parent.width
                // Grows with a detail that needs more than one line.
                height: Math.max(58, texts.implicitHeight + 20)
                radius: 12
                color: Theme.alpha(tint, Theme.dark ? 0.14 : 0.08)
                border.width: 1
                border.color: Theme.alpha(tint, 0.3)
                Rectangle {
                    id: tile
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34; height: 34; radius: 9
                    color: Theme.alpha(row.tint, 0.16)
                    PosIcon { anchors.centerIn: parent; width: 18; height: 18; name: row.modelData.icon; color: row.tint }
                }
                Column {
                    id: texts
                    anchors.left: tile.right
                    anchors.leftMargin: 10
                    anchors.right: mark.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Row {
                        spacing: 6
                        PosText {
                            text: row.modelData.label
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                        }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: pill.implicitWidth + 12; height: 18; radius: 9
                            color: Theme.alpha(row.tint, 0.16)
                            PosText {
                                id: pill
                                objectName: "statusPill"
                                anchors.centerIn: parent
                                text: row.modelData.pill
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                // Sits on two layers of the tint: a step further than the surfaces' ink.
                                color: Theme.readableOn(row.tint, Theme.blend(Theme.blend(Theme.surface, row.tint, Theme.dark ? 0.14 : 0.08), row.tint, 0.16))
                            }
                        }
                    }
                    PosText {
                        objectName: "statusDetail"
                        width: parent.width
                        text: row.modelData.detail
                        wrapMode: Text.Wrap
                        font.pixelSize: 13
                        color: Theme.inkMuted
                    }
                }
                PosIcon {
                    id: mark
                    anchors.right: chevron.visible ? chevron.left : parent.right
                    anchors.rightMargin: chevron.visible ? 4 : 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    name: row.modelData.ok ? "check_circle" : "warning"
                    color: row.tint
                }
                PosIcon {
                    id: chevron
                    visible: row.modelData.tappable
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    name: "chevron_right"
                    color: Theme.inkMuted
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: row.modelData.tappable
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: status.tapRow(row.index)
                }
            }
        }
    }

    footer: Row {
        width: parent ? parent.width : 0
        spacing: 8
        PosDialogButton {
            objectName: "statusRefresh"
            width: (parent.width - 8) / 2
            kind: "outlined"
            icon: "refresh"
            enabled: !status.refreshing
            text: status.refreshing ? "Refreshing…" : "Refresh"
            onClicked: status.refresh()
        }
        PosDialogButton {
            objectName: "statusClose"
            width: (parent.width - 8) / 2
            fill: root.accent
            text: L10n.posText("commonClose", "Close", L10n.revision)
            onClicked: Overlays.dismissFrom(root)
        }
    }
}
