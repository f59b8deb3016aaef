import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// Creating or editing a modifier group. Checks and the result live in AdminModifierEditForm.
AdminPanelFrame {
    id: root
    objectName: "adminModifierEditDialog"
    property QtObject form: null
    leavingForm: form
    readonly property bool create: form ? form.isCreate : true
    // After the overlay has focused the panel itself.
    Component.onCompleted: Qt.callLater(function() { if (groupName) groupName.forceActiveFocus() })

    // An option whose price ± Save refused is brought into view with its word under it.
    Connections {
        target: root.form
        function onPriceRefused(index) { formColumn.forceLayout(); shell.reveal(optionRows.itemAt(index)) }
        // Closes only once the server has the group; a failed save keeps every field as typed.
        function onSaved() { Overlays.closeFrom(root, true) }
    }

    PosDialogShell {
        id: shell
        anchors.fill: parent
        fullScreen: true
        maxWidth: 480
        icon: "tune"
        title: root.create ? L10n.posText("adminNewModifier", "New modifier", L10n.revision) : L10n.posText("adminEditModifier", "Edit modifier", L10n.revision)
        subtitle: L10n.posText("adminModifierEditHint", "Group choices like size or toppings with price adjustments.", L10n.revision)
        closeAction: function() { root.leave() }

        Column {
            id: formColumn
            width: parent.width
            spacing: 12
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.posText("adminName", "Name", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    id: groupName
                    objectName: "groupName"
                    width: parent.width
                    placeholderText: L10n.posText("adminModifierHint", "Size", L10n.revision)
                    text: root.form ? root.form.name : ""
                    onTextEdited: root.form.name = text
                }
            }
            Row {
                width: parent.width
                spacing: 8
                Switch { objectName: "requiredSwitch"; checked: root.form ? root.form.required : false; onToggled: root.form.required = checked }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: L10n.posText("adminRequired", "Required", L10n.revision); font.weight: Font.DemiBold }
                    PosText { text: L10n.posText("adminRequiredHelp", "Guest must choose before adding to cart", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted }
                }
            }
            Row {
                width: parent.width
                spacing: 10
                Repeater {
                    model: [["adminMin", "Min"], ["adminMax", "Max"]]
                    delegate: Column {
                        required property var modelData
                        required property int index
                        width: (parent.width - 10) / 2
                        spacing: 4
                        PosText { text: L10n.posText(modelData[0], modelData[1], L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                        TextField {
                            width: parent.width
                            inputMethodHints: Qt.ImhDigitsOnly
                            placeholderText: index === 1 ? L10n.posText("commonOptional", "Optional", L10n.revision) : ""
                            text: root.form ? (index === 0 ? root.form.minText : root.form.maxText) : ""
                            onTextEdited: if (index === 0) root.form.minText = text; else root.form.maxText = text
                        }
                    }
                }
            }
            Item {
                width: parent.width
                height: 36
                PosText { anchors.verticalCenter: parent.verticalCenter; text: L10n.posText("adminOptions", "Options", L10n.revision); font.weight: Font.Bold }
                PosDialogButton {
                    objectName: "addOption"
                    anchors.right: parent.right
                    kind: "text"
                    icon: "add"
                    text: L10n.posText("adminAddOption", "Add option", L10n.revision)
                    onClicked: root.form.addOption()
                }
            }
            Repeater {
                id: optionRows
                model: root.form ? root.form.options : []
                delegate: Item {
                    required property var modelData
                    objectName: "optionRow" + modelData.index
                    width: parent.width
                    height: optionColumn.implicitHeight + 20
                    PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; borderWidth: 1; borderColor: Theme.border }
                    Column {
                        id: optionColumn
                        x: 10; y: 10
                        width: parent.width - 20
                        spacing: 6
                        Item {
                            width: parent.width
                            height: 30
                            PosText { anchors.verticalCenter: parent.verticalCenter; text: modelData.heading; font.weight: Font.Bold }
                            PosIconButton { visible: modelData.removable; anchors.right: parent.right; width: 30; height: 30; icon: "close"; onClicked: root.form.removeOption(modelData.index) }
                        }
                        TextField {
                            objectName: "optionName"
                            width: parent.width
                            placeholderText: L10n.posText("adminName", "Name", L10n.revision)
                            placeholderTextColor: Theme.inkMuted
                            text: modelData.name
                            onTextEdited: root.form.setOptionName(modelData.index, text)
                        }
                        // The price field holds a value from the start, so its name stands above it.
                        PosText { objectName: "optionPriceLabel"; text: L10n.posText("adminPriceAdj", "Price ±", L10n.revision)
                                  font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                        Row {
                            width: parent.width
                            spacing: 8
                            TextField {
                                objectName: "optionPrice"
                                width: parent.width / 2
                                placeholderText: L10n.posText("adminPriceAdj", "Price ±", L10n.revision)
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                text: modelData.price
                                onTextEdited: root.form.setOptionPrice(modelData.index, text)
                            }
                            Switch { anchors.verticalCenter: parent.verticalCenter; checked: modelData.available; onToggled: root.form.setOptionAvailable(modelData.index, checked) }
                            PosText { anchors.verticalCenter: parent.verticalCenter; text: L10n.posText("adminAvailable", "Available", L10n.revision) }
                        }
                        PosFieldNote { objectName: "optionPriceNote"; width: parent.width; text: modelData.priceNote }
                    }
                }
            }
        }

        footer: Column {
            width: parent ? parent.width : implicitWidth
            spacing: 8
            PosFieldNote {
                objectName: "saveError"
                width: parent.width
                text: root.form ? root.form.saveError : ""
            }
            PosDialogActionFooter {
                confirmLabel: root.create ? L10n.posText("adminCreate", "Create", L10n.revision) : L10n.text("commonSave", L10n.revision)
                confirmBusy: root.form ? root.form.saving : false
                onCancelled: root.leave()
                onConfirmed: root.form.submit()
            }
        }
    }
}
