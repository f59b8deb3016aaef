import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"
import "../register/catalog"

// Apply, edit or remove the whole-cart discount with a preview of its effect.
PosDialogShell {
    id: root
    property QtObject state: null

    maxWidth: 420
    icon: "local_offer"
    accent: Theme.primary
    title: root.state ? root.state.title : ""
    subtitle: root.state ? root.state.subtitle : ""

    Component.onCompleted: Qt.callLater(function() { if (!valueField) return; valueField.input.forceActiveFocus(); valueField.input.selectAll() })

    Column {
        width: parent.width
        spacing: 14

        Rectangle {
            objectName: "discountPreview"
            width: parent.width
            radius: 14
            color: Theme.surfaceMuted
            implicitHeight: preview.implicitHeight + 24
            Column {
                id: preview
                x: 14
                y: 12
                width: parent.width - 28
                spacing: 6
                Item {
                    width: parent.width; height: 20
                    PosText { text: L10n.text("commonSubtotal", L10n.revision); color: Theme.inkMuted }
                    PosTabularText { objectName: "previewSubtotal"; anchors.right: parent.right; text: root.state ? root.state.subtotalText : "" }
                }
                Item {
                    width: parent.width; height: 20
                    readonly property color tone: root.state && root.state.previewHighlighted ? Theme.inkFor("#DC2626", Theme.dark) : Theme.inkMuted
                    PosText { text: L10n.text("discountLabel", L10n.revision); color: parent.tone }
                    PosTabularText { objectName: "previewDiscount"; anchors.right: parent.right; text: root.state ? root.state.discountText : ""; color: parent.tone }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.border }
                Item {
                    width: parent.width; height: 26
                    PosText { text: L10n.text("discountNewTaxableBase", L10n.revision); font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                    PosTabularText { objectName: "previewBase"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: root.state ? root.state.remainingText : ""; font.pixelSize: 18; font.weight: Font.ExtraBold }
                }
            }
        }

        PosText { text: L10n.text("discountTypeLabel", L10n.revision); font.weight: Font.Bold }
        Row {
            width: parent.width
            spacing: 8
            Repeater {
                model: [{ id: "percent", icon: "percent", key: "discountPercent" }, { id: "amount", icon: "payments", key: "discountAmount" }]
                Rectangle {
                    id: typeOption
                    required property var modelData
                    objectName: "type_" + modelData.id
                    readonly property bool selected: root.state && root.state.type === modelData.id
                    width: (parent.width - 8) / 2
                    height: 44
                    radius: 12
                    color: selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                    border.color: selected ? Theme.primary : Theme.border
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        PosIcon { width: 18; height: 18; name: typeOption.modelData.icon; color: typeOption.selected ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                        PosText { text: L10n.text(typeOption.modelData.key, L10n.revision); font.weight: Font.Bold; color: typeOption.selected ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                    }
                    MouseArea { anchors.fill: parent; onClicked: root.state.setType(typeOption.modelData.id) }
                }
            }
        }

        PosText { text: root.state ? root.state.typeLabel : ""; font.pixelSize: 12; color: Theme.inkMuted }
        DiscountDialogMoneyField {
            id: valueField
            objectName: "discountValue"
            width: parent.width
            form: root.state
            onSubmitted: if (root.state.canApply) Overlays.closeFrom(root, "apply")
        }
        PosFieldNote {
            objectName: "discountValueNote"
            width: parent.width
            text: root.state ? root.state.valueNote : ""
        }
        Flow {
            visible: root.state && root.state.type === "percent"
            width: parent.width
            spacing: 8
            Repeater {
                model: [5, 10, 15, 20]
                PosChoiceChip {
                    required property int modelData
                    objectName: "quick_" + modelData
                    text: modelData + "%"
                    selected: root.state !== null && root.state.valueText !== undefined && root.state.type !== "" && root.state.quickPercentSelected(modelData)
                    onTapped: root.state.setQuickPercent(modelData)
                }
            }
        }

        PosText { text: L10n.text("discountReason", L10n.revision); font.weight: Font.Bold }
        Rectangle {
            width: parent.width
            height: 64
            radius: 12
            color: Theme.surfaceMuted
            border.color: reason.activeFocus ? Theme.primary : Theme.border
            PosIcon { x: 10; y: 12; width: 18; height: 18; name: "notes"; color: Theme.inkMuted }
            TextArea {
                id: reason
                objectName: "discountReason"
                x: 32
                width: parent.width - 40
                height: parent.height
                background: null
                wrapMode: TextEdit.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.ink
                textFormat: TextEdit.PlainText
                text: root.state ? root.state.reasonText : ""
                onTextChanged: if (root.state && text !== root.state.reasonText) { root.state.reasonText = text; if (text !== root.state.reasonText) text = root.state.reasonText }
                // The hint wraps like the note does: the control's own placeholder is cut at one line.
                PosText {
                    objectName: "discountReasonHint"
                    x: reason.leftPadding
                    y: reason.topPadding
                    width: reason.width - reason.leftPadding - reason.rightPadding
                    visible: reason.length === 0 && !reason.preeditText
                    text: L10n.text("discountReasonHint", L10n.revision)
                    color: Theme.inkFaint
                    font: reason.font
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
    }

    footer: Column {
        width: parent ? parent.width : 0
        spacing: 8
        Row {
            width: parent.width
            spacing: 10
            PosDialogButton {
                objectName: "discountCancel"
                width: (parent.width - 10) / 3
                kind: "outlined"
                text: L10n.text("commonCancel", L10n.revision)
                onClicked: Overlays.dismissFrom(root)
            }
            PosDialogButton {
                objectName: "discountApply"
                width: (parent.width - 10) * 2 / 3
                kind: "filled"
                fill: Theme.primary
                icon: "check"
                // Disabled it stays the accent, faded.
                enabled: root.state !== null && root.state.canApply
                text: root.state ? root.state.applyLabel : ""
                onClicked: if (root.state.canApply) Overlays.closeFrom(root, "apply")
            }
        }
        PosDialogButton {
            objectName: "discountRemove"
            visible: root.state && root.state.editMode
            width: parent.width
            kind: "text"
            textColor: Theme.inkFor("#DC2626", Theme.dark)
            text: L10n.text("discountRemove", L10n.revision)
            onClicked: Overlays.closeFrom(root, "remove")
        }
    }
}
