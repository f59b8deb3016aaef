import QtQuick
import QtQuick.Layouts
import Kovra.Kit
import "qrc:/widgets"

Item {
    component Caption: PosText {
        font.pixelSize: 12
        font.weight: 700
        color: Theme.inkMuted
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 28
        columns: 2
        columnSpacing: 36
        rowSpacing: 18

        // --- buttons -------------------------------------------------------
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            Caption { text: "PosPrimaryButton" }
            PosPrimaryButton {
                Layout.preferredWidth: 320
                text: "Charge $24.50"
                icon: "payments"
                badge: "F9"
                shadow: true
                action: function() {}
            }
            RowLayout {
                spacing: 10
                PosPrimaryButton { Layout.preferredWidth: 150; text: "Pay"; icon: "payments"; badge: "F9"; action: function() {} }
                PosPrimaryButton { Layout.preferredWidth: 60; text: "Pay"; icon: "payments"; action: function() {} }
                PosPrimaryButton { Layout.preferredWidth: 90; text: "Busy"; busy: true; action: function() {} }
            }
            RowLayout {
                spacing: 10
                PosPrimaryButton { Layout.preferredWidth: 150; text: "Disabled"; icon: "check" }
                PosPrimaryButton { Layout.preferredWidth: 150; text: "Success"; color: "#059669"; icon: "check_circle"; action: function() {} }
            }
            Caption { text: "Dialog buttons and chips" }
            RowLayout {
                spacing: 10
                PosDialogButton { Layout.preferredWidth: 130; kind: "outlined"; text: "Cancel" }
                PosDialogButton { Layout.preferredWidth: 130; text: "Confirm" }
                PosDialogButton { Layout.preferredWidth: 130; kind: "tonal"; fill: Theme.softBackground("#B91C1C", Theme.dark); textColor: Theme.dark ? Theme.softForeground("#B91C1C", Theme.dark) : "#B91C1C"; text: "Cancel order" }
            }
            Flow {
                Layout.preferredWidth: 460
                spacing: 8
                PosChoiceChip { text: "Cash"; selected: true }
                PosChoiceChip { text: "Card" }
                PosChoiceChip { text: "Wallet" }
                PosChoiceChip { text: "Duplicate order"; selected: true; accent: "#B91C1C" }
            }
            Caption { text: "Status colours and tinted chips" }
            Flow {
                Layout.preferredWidth: 460
                spacing: 6
                Repeater {
                    model: ["pending", "preparing", "ready", "cancelled", "cleaning", "refunded"]
                    Rectangle {
                        required property string modelData
                        readonly property var colors: Theme.statusColors(modelData)
                        radius: 8
                        color: colors.bg
                        width: statusText.implicitWidth + 16
                        height: 26
                        PosText { id: statusText; anchors.centerIn: parent; text: parent.modelData; color: parent.colors.fg; font.pixelSize: 12; font.weight: 700 }
                    }
                }
            }
            Flow {
                Layout.preferredWidth: 460
                spacing: 6
                Repeater {
                    model: [{ c: "#2563EB", s: false }, { c: "#2563EB", s: true }, { c: "#FDE68A", s: true }, { c: "#059669", s: false }]
                    Rectangle {
                        required property var modelData
                        readonly property var chip: Theme.tintedChip(modelData.c, modelData.s)
                        radius: 10
                        color: chip.background
                        border.color: chip.border
                        border.width: 1
                        width: chipText.implicitWidth + 20
                        height: 30
                        PosText { id: chipText; anchors.centerIn: parent; text: parent.modelData.s ? "Selected" : "Tinted"; color: parent.chip.foreground; font.pixelSize: 13; font.weight: 600 }
                    }
                }
            }
            Caption { text: "Palette" }
            Row {
                spacing: 6
                Repeater {
                    model: [Theme.canvas, Theme.surface, Theme.surfaceMuted, Theme.ink, Theme.inkMuted, Theme.inkFaint, Theme.border, Theme.primary, Theme.payAccent]
                    Rectangle {
                        required property color modelData
                        width: 40; height: 28; radius: 6
                        color: modelData
                        border.color: Theme.border
                    }
                }
            }
        }

        // --- cards and tiles -------------------------------------------------
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 10
            Caption { text: "PosSurfaceCard" }
            RowLayout {
                spacing: 14
                PosSurfaceCard {
                    padding: 18
                    Column {
                        spacing: 4
                        PosText { text: "Today"; font.pixelSize: 13; color: Theme.inkMuted }
                        PosText { text: "$1,284.00"; font.pixelSize: 24; font.weight: 800 }
                    }
                }
                PosSurfaceCard {
                    padding: 18
                    highlighted: true
                    Column {
                        spacing: 4
                        PosText { text: "Highlighted"; font.pixelSize: 13; color: Theme.inkMuted }
                        PosText { text: "12 orders"; font.pixelSize: 24; font.weight: 800 }
                    }
                }
            }
            Caption { text: "PosSelectTile" }
            PosSelectTile {
                Layout.preferredWidth: 460
                title: "Billing register"
                subtitle: "Catalog, cart, checkout and receipts"
                selected: true
                leading: Component { PosIcon { name: "payments"; width: 26; height: 26; color: Theme.primary } }
            }
            PosSelectTile {
                Layout.preferredWidth: 460
                title: "Kitchen display"
                subtitle: "View, cook, and complete orders"
                leading: Component { PosIcon { name: "inbox"; width: 26; height: 26; color: Theme.inkMuted } }
            }
            PosSelectTile {
                Layout.preferredWidth: 460
                title: "Back office"
                trailing: "chevron"
                leading: Component { PosIcon { name: "info_outline"; width: 26; height: 26; color: Theme.inkMuted } }
            }
            Caption { text: "PosSlideFade and PosPressScale" }
            Row {
                spacing: 12
                PosSlideFade {
                    width: 140; height: 44
                    Rectangle { anchors.fill: parent; radius: 12; color: Theme.softBackground(Theme.primary, Theme.dark)
                        PosText { anchors.centerIn: parent; text: "Slid in"; color: Theme.softForeground(Theme.primary, Theme.dark); font.weight: 700 } }
                }
                PosPressScale {
                    width: 140; height: 44
                    action: function() {}
                    Rectangle { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; border.color: Theme.border
                        PosText { anchors.centerIn: parent; text: "Press me"; font.weight: 700 } }
                }
            }
        }
    }
}
