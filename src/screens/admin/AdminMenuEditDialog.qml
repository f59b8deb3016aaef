import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The category and item forms. Checks and results live in AdminMenuEditForm.
AdminPanelFrame {
    id: root
    objectName: "adminMenuEditDialog"
    property QtObject form: null
    leavingForm: form
    readonly property bool item: form ? form.isItem : false
    readonly property bool create: form ? form.isCreate : true
    // After the overlay has focused the panel itself.
    Component.onCompleted: if (!root.item || !root.create) Qt.callLater(function() { if (nameField) nameField.forceActiveFocus() })

    // A price Save refused is brought into view with its word under it.
    Connections {
        target: root.form
        function onPriceRefused() { priceColumn.forceLayout(); shell.reveal(priceColumn) }
        // Closes only once the server has it; a failed save keeps every field as typed.
        function onSaved() { Overlays.closeFrom(root, true) }
    }

    PosDialogShell {
        id: shell
        anchors.fill: parent
        fullScreen: true
        maxWidth: root.item ? 520 : 480
        icon: root.item ? "restaurant_menu" : "category"
        title: root.item ? (root.create ? L10n.posText("adminNewItem", "New item", L10n.revision) : L10n.posText("adminEditItem", "Edit item", L10n.revision))
                         : (root.create ? L10n.posText("adminNewCategory", "New category", L10n.revision) : L10n.posText("adminEditCategory", "Edit category", L10n.revision))
        subtitle: root.item ? L10n.posText("adminItemEditHint", "Photo, price, modifiers, and schedule.", L10n.revision)
                            : L10n.posText("adminCategoryEditHint", "Name, photo, and optional schedule windows.", L10n.revision)
        closeAction: function() { root.leave() }

        Column {
            width: parent.width
            spacing: 14
            AdminMenuImagePickerSection {
                width: parent.width
                label: root.item ? L10n.posText("adminProductImage", "Product image", L10n.revision)
                                 : L10n.posText("adminCategoryImage", "Category image", L10n.revision)
                imageUrl: root.form ? root.form.imageUrl : ""
                preview: root.form ? root.form.imagePreview : ""
                buttonText: root.form ? root.form.photoButtonText : ""
                busy: root.form ? root.form.busy : false
                wide: !root.item
                placeholderIcon: root.item ? "restaurant" : "category"
                onPick: root.form.pickPhoto()
                onTakePhoto: root.form.takePhoto()
                onGenerate: root.form.generate()
            }
            Column {
                visible: root.item && root.create
                width: parent.width
                spacing: 4
                PosText { text: L10n.posText("adminCategory", "Category", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                ComboBox {
                    id: categoryBox
                    objectName: "categoryChoice"
                    width: parent.width
                    model: root.form ? root.form.categoryChoices : []
                    textRole: "name"
                    valueRole: "id"
                    Component.onCompleted: currentIndex = root.form ? indexOfValue(root.form.categoryId) : -1
                    onActivated: root.form.categoryId = currentValue
                    // Category names come from the server: shown as plain text.
                    delegate: PosComboItem {
                        required property var modelData
                        required property int index
                        objectName: "categoryChoice_" + index
                        box: categoryBox
                        choice: index
                        text: modelData.name
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.posText("adminName", "Name", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    id: nameField
                    objectName: "nameField"
                    width: parent.width
                    text: root.form ? root.form.name : ""
                    onTextEdited: root.form.name = text
                }
            }
            Column {
                id: priceColumn
                visible: root.item
                width: parent.width
                spacing: 4
                PosText { text: L10n.posText("adminPrice", "Price", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                // A sized item is sold at its sizes' prices: they are named here, with no field to type into.
                PosText {
                    objectName: "sizedPriceNote"
                    visible: text.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.ink
                    text: root.form ? root.form.sizedNote : ""
                }
                TextField {
                    objectName: "priceField"
                    visible: !root.form || root.form.sizedNote.length === 0
                    width: parent.width
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: root.form ? root.form.price : ""
                    onTextEdited: {
                        root.form.price = text
                        // A refused edit leaves the price as it was: show that again, still bound.
                        if (text !== root.form.price)
                            text = Qt.binding(function() { return root.form ? root.form.price : "" })
                    }
                }
                PosFieldNote {
                    objectName: "priceNote"
                    width: parent.width
                    text: root.form ? root.form.priceNote : ""
                }
            }
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.posText("adminDescription", "Description", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextArea {
                    objectName: "descriptionField"
                    width: parent.width
                    height: Math.max(64, implicitHeight)
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: root.form ? root.form.description : ""
                    onTextChanged: if (root.form && text !== root.form.description) root.form.description = text
                }
            }
            AdminMenuOptionPicker {
                visible: root.form !== null && root.form.slotsAllowed
                width: parent.width
                title: L10n.text("adminTimeSlots", L10n.revision)
                help: root.item ? L10n.posText("adminItemSlotsHelp", "Leave empty to follow the category schedule. Select slots to override.", L10n.revision)
                                : L10n.posText("adminCategorySlotsHelp", "Schedule windows for items in this category unless an item overrides them.", L10n.revision)
                emptyText: L10n.posText("adminNoTimeSlotsYet", "No time slots yet. Create them under Manage → Time slots.", L10n.revision)
                options: root.form ? root.form.slotOptions : []
                count: root.form ? root.form.slotCount : 0
                onTapped: function(id) { root.form.toggleSlot(id) }
            }
            AdminMenuOptionPicker {
                visible: root.item && root.form !== null && root.form.modifiersAllowed
                width: parent.width
                title: L10n.text("adminModifiers", L10n.revision)
                help: L10n.posText("adminItemModifiersHelp", "Attach option groups guests can choose when ordering this item.", L10n.revision)
                emptyText: L10n.posText("adminNoModifiersYet", "No modifiers yet. Create them under Manage → Modifiers.", L10n.revision)
                options: root.form ? root.form.modifierOptions : []
                count: root.form ? root.form.modifierCount : 0
                onTapped: function(id) { root.form.toggleModifier(id) }
            }
        }

        // The other item is named right above the button that keeps both.
        footer: Column {
            width: parent ? parent.width : 0
            spacing: 10
            Rectangle {
                id: sameName
                objectName: "sameNameWarning"
                readonly property color ink: Theme.dark ? "#FDE68A" : "#92400E"
                visible: root.form !== null && root.form.sameNameWarning !== ""
                width: parent.width
                height: visible ? warningText.implicitHeight + 24 : 0
                radius: 10
                color: Theme.dark ? "#422006" : "#FFFBEB"
                border.color: Theme.dark ? "#B45309" : "#FDE68A"
                PosIcon {
                    x: 12
                    y: 12
                    width: 20
                    height: 20
                    name: "warning"
                    color: sameName.ink
                }
                Column {
                    id: warningText
                    x: 42
                    y: 12
                    width: parent.width - 42 - 12
                    spacing: 2
                    PosText {
                        width: parent.width
                        text: L10n.posText("adminSameNameTitle", "Another item has this name", L10n.revision)
                        color: sameName.ink
                        font.pixelSize: 13
                        font.weight: 700
                        wrapMode: Text.Wrap
                    }
                    PosText {
                        width: parent.width
                        text: root.form ? root.form.sameNameWarning : ""
                        color: sameName.ink
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                }
            }
            PosFieldNote {
                objectName: "saveError"
                width: parent.width
                text: root.form ? root.form.saveError : ""
            }
            PosDialogActionFooter {
                width: parent.width
                confirmBusy: root.form ? root.form.saving : false
                confirmLabel: root.form && root.form.sameNameWarning !== ""
                              ? (root.create ? L10n.posText("adminCreateAnyway", "Create anyway", L10n.revision)
                                             : L10n.posText("adminSaveAnyway", "Save anyway", L10n.revision))
                              : root.create ? L10n.posText("adminCreate", "Create", L10n.revision) : L10n.text("commonSave", L10n.revision)
                onCancelled: root.leave()
                onConfirmed: root.form.submit()
            }
        }
    }
}
