import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/catalog"

// One ticket line: header (toggles), and while expanded the stepper, unit
// price and note field. Desktop and handheld looks.
Rectangle {
    id: row
    required property int index
    required property string key
    required property string name
    required property string itemType
    required property string options
    required property string note
    required property string rawNote
    required property int quantity
    required property string lineTotal
    required property string unitPrice
    required property string unitPricePlain
    required property bool expanded
    property QtObject linesState: null
    property color accent: Theme.primary
    property bool handheld: false
    // Short window: tighter insets and gaps; the 44 px remove square and the
    // 40 px quantity buttons keep their size.
    property bool shortWindow: false
    readonly property real inset: shortWindow ? 4 : 8

    objectName: "cartLine_" + index
    radius: 12
    color: Theme.surface
    border.color: expanded ? Theme.alpha(accent, 0.5) : Theme.border
    implicitHeight: content.implicitHeight + 2 * inset

    // An opened line shows whole: its note field must not stay under the totals.
    function keepInView() {
        const view = row.ListView.view
        if (view && row.expanded)
            view.positionViewAtIndex(row.index, ListView.Contain)
    }
    onExpandedChanged: if (expanded) Qt.callLater(keepInView)
    onHeightChanged: if (expanded) Qt.callLater(keepInView)

    Column {
        id: content
        x: 8
        y: row.inset
        width: parent.width - 16
        spacing: row.shortWindow ? 6 : 8

        // Desktop header.
        Item {
            visible: !row.handheld
            width: parent.width
            height: Math.max(44, headerText.implicitHeight)
            Rectangle { width: 3; height: parent.height - 8; anchors.verticalCenter: parent.verticalCenter; radius: 2; color: row.accent }
            PosIcon {
                id: chevron
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: row.expanded ? "expand_less" : "expand_more"
                color: Theme.inkMuted
            }
            PosText {
                id: qtyText
                anchors.left: chevron.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: row.quantity + "×"
                font.weight: Font.Bold
                color: Theme.inkFor(row.accent, Theme.dark)
            }
            PosItemTypeMark {
                id: mark
                anchors.left: qtyText.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                itemType: row.itemType
                size: 13
            }
            Column {
                id: headerText
                anchors.left: mark.right
                anchors.leftMargin: 6
                anchors.right: totalChip.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                PosText {
                    width: parent.width
                    text: row.name
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PosText {
                    visible: !row.expanded && row.options.length > 0
                    width: parent.width
                    text: row.options
                    font.pixelSize: 12
                    color: Theme.inkMuted
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                PosText {
                    visible: !row.expanded && row.note.length > 0
                    width: parent.width
                    text: row.note
                    font.pixelSize: 12
                    font.italic: true
                    color: Theme.inkMuted
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.left: parent.left
                anchors.right: totalChip.left
                height: parent.height
                onClicked: row.linesState.toggle(row.index)
            }
            Rectangle {
                id: totalChip
                anchors.right: removeButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: totalText.implicitWidth + 16
                height: 30
                radius: 8
                color: Theme.softBackground(row.accent, Theme.dark)
                PosText {
                    id: totalText
                    objectName: "lineTotal"
                    anchors.centerIn: parent
                    text: row.lineTotal
                    font.weight: Font.Bold
                    color: Theme.softForeground(row.accent, Theme.dark)
                }
            }
            CartLineRemoveButton {
                id: removeButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                tooltip: L10n.text("cartRemoveLine", L10n.revision)
                onClicked: row.linesState.remove(row.index)
            }
        }

        // Desktop expanded part.
        Column {
            visible: !row.handheld && row.expanded
            width: parent.width
            spacing: row.shortWindow ? 6 : 8
            PosText {
                visible: row.options.length > 0
                width: parent.width
                text: row.options
                font.pixelSize: 12
                color: Theme.inkMuted
                wrapMode: Text.Wrap
            }
            Grid {
                // Side by side down to the 320 px panel of a 1024 px window: stacked,
                // the opened line outgrew a short ticket and hid its note field.
                readonly property bool sideBySide: parent.width >= 240
                columns: sideBySide ? 2 : 1
                spacing: 10
                width: parent.width
                Column {
                    spacing: row.shortWindow ? 2 : 4
                    width: parent.sideBySide ? (parent.width - 10) / 2 : parent.width
                    PosText { text: L10n.text("cartLineQty", L10n.revision).toUpperCase(); font.pixelSize: 11; font.weight: Font.Bold; color: Theme.inkFaint }
                    CartQtyStepper {
                        width: parent.width
                        quantity: row.quantity
                        onMinus: row.linesState.decrement(row.index)
                        onPlus: row.linesState.increment(row.index)
                    }
                }
                Column {
                    spacing: row.shortWindow ? 2 : 4
                    width: parent.sideBySide ? (parent.width - 10) / 2 : parent.width
                    PosText { text: L10n.text("cartLineUnitPrice", L10n.revision).toUpperCase(); font.pixelSize: 11; font.weight: Font.Bold; color: Theme.inkFaint }
                    Rectangle {
                        width: parent.width
                        height: 40
                        radius: 10
                        color: Theme.surfaceMuted
                        PosText {
                            objectName: "unitPrice"
                            anchors.centerIn: parent
                            text: row.unitPrice
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        // Handheld look.
        Column {
            visible: row.handheld
            width: parent.width
            spacing: 6
            Item {
                width: parent.width
                height: Math.max(36, hName.implicitHeight)
                PosItemTypeMark {
                    id: hMark
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    itemType: row.itemType
                    size: 12
                }
                PosText {
                    id: hName
                    anchors.left: hMark.right
                    anchors.leftMargin: hMark.width > 0 ? 6 : 0
                    anchors.right: hChip.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.name
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    id: hChip
                    anchors.right: hRemove.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: hTotal.implicitWidth + 14
                    height: 28
                    radius: 8
                    color: Theme.softBackground(row.accent, Theme.dark)
                    PosText { id: hTotal; anchors.centerIn: parent; text: row.lineTotal; font.weight: Font.Bold; color: Theme.softForeground(row.accent, Theme.dark) }
                }
                PosIconButton {
                    id: hRemove
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    icon: "delete"
                    color: (Theme.dark, Theme.statusColors("cancelled").fg)
                    tooltip: "Remove item"
                    onClicked: row.linesState.remove(row.index)
                }
            }
            PosText {
                visible: row.options.length > 0
                width: parent.width
                text: row.options
                font.pixelSize: 12
                color: Theme.inkMuted
                elide: Text.ElideRight
            }
            PosText {
                visible: !row.expanded && row.note.length > 0
                width: parent.width
                text: row.note
                font.pixelSize: 12
                font.italic: true
                color: Theme.inkMuted
                elide: Text.ElideRight
            }
            Item {
                width: parent.width
                height: 40
                PosText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.unitPricePlain + " × " + row.quantity
                    color: Theme.inkMuted
                }
                CartQtyStepper {
                    anchors.right: notesButton.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 126
                    buttonWidth: 40
                    quantity: row.quantity
                    onMinus: row.linesState.decrement(row.index)
                    onPlus: row.linesState.increment(row.index)
                }
                PosIconButton {
                    id: notesButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    icon: row.expanded ? "expand_less" : "notes"
                    color: Theme.inkMuted
                    tooltip: "Item notes"
                    onClicked: row.linesState.toggle(row.index)
                }
            }
        }

        Loader {
            width: parent.width
            active: row.expanded
            visible: active
            sourceComponent: CartLineNoteField {
                lineIndex: row.index
                lineKey: row.key
                height: row.shortWindow ? 40 : 44
                initialText: row.rawNote
                linesState: row.linesState
            }
        }
    }
}
