import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The connection kinds as a tinted strip of chips; narrower than 520 px the
// chips wrap two to a row.
Item {
    id: root
    property int currentTab: 0
    property bool builtInAvailable: false
    property color accent: Theme.primary
    signal tabChosen(int index)

    readonly property bool compact: width < 520
    readonly property var tabs: {
        const list = [
            { index: 0, icon: "usb", label: L10n.text("printerTabUsb", L10n.revision) },
            { index: 1, icon: "lan", label: L10n.text("printerTabLan", L10n.revision) },
            { index: 2, icon: "bluetooth", label: L10n.text("printerTabBluetooth", L10n.revision) }
        ]
        if (builtInAvailable)
            list.push({ index: 3, icon: "print", label: "Built-in" })
        return list
    }
    readonly property real chipWidth: compact ? (width - 4 - 8) / 2 : (width - 8 - (tabs.length - 1) * 4) / tabs.length

    implicitHeight: chips.implicitHeight + 8

    PosBox {
        anchors.fill: parent
        radius: 16
        color: Theme.alpha(root.accent, Theme.dark ? 0.14 : 0.07)
    }
    Flow {
        id: chips
        x: 4
        y: 4
        width: root.width - 8
        spacing: 4
        Repeater {
            model: root.tabs
            delegate: Item {
                id: chip
                required property var modelData
                readonly property bool selected: modelData.index === root.currentTab
                objectName: "tab_" + modelData.index
                width: root.chipWidth
                height: root.compact ? 40 : 44

                PosShadow {
                    anchors.fill: parent
                    anchors.margins: -spread
                    radius: 12
                    shadows: Theme.cardShadows()
                    opacity: chip.selected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 160 } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Theme.surface
                    opacity: chip.selected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 160 } }
                }
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, chip.width - 12)
                    spacing: 6
                    PosIcon {
                        id: chipIcon
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon
                        color: chip.selected ? root.accent : Theme.inkMuted
                    }
                    PosText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, chip.width - 12 - chipIcon.width - 6)
                        text: chip.modelData.label
                        font.pixelSize: 13
                        font.weight: chip.selected ? 800 : 600
                        color: chip.selected ? Theme.ink : Theme.inkMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.tabChosen(chip.modelData.index)
                }
            }
        }
    }
}
