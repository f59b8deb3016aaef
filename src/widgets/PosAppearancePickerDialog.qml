import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// "Appearance": a theme row closes the dialog with its mode (applied by the
// caller once closed); a category bar row is applied at once and the dialog
// stays. Cancel closes with nothing.
PosDialogShell {
    id: root
    objectName: "appearancePicker"
    property QtObject theme: null
    property QtObject categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null

    title: L10n.posText("appearancePickerTitle", "Appearance", L10n.revision)
    icon: "palette"
    maxWidth: 380

    PosAppearancePickerState {
        id: picker
        theme: root.theme
        categoryBar: root.categoryBar
    }

    Column {
        width: parent.width
        spacing: 8
        PosText {
            width: parent.width
            text: L10n.posText("appearancePickerHint", "Choose how this app looks", L10n.revision)
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.inkMuted
        }
        Repeater {
            model: picker.themeRows
            delegate: PosPickerRow {
                required property var modelData
                objectName: "themeRow_" + modelData.value
                icon: modelData.icon
                title: modelData.title
                hint: modelData.hint
                current: modelData.current
                onClicked: Overlays.closeFrom(root, modelData.value)
            }
        }
        Item { width: 1; height: 6 }
        PosText {
            width: parent.width
            text: L10n.posText("categoryBarTitle", "Categories", L10n.revision)
            font.weight: Font.ExtraBold
        }
        PosText {
            width: parent.width
            text: L10n.posText("categoryBarHint", "Choose where category chips sit on the POS menu. Saved on this device.", L10n.revision)
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.inkMuted
        }
        Repeater {
            model: picker.placementRows
            delegate: PosPickerRow {
                required property var modelData
                objectName: "placementRow_" + modelData.value
                icon: modelData.icon
                title: modelData.title
                hint: modelData.hint
                current: modelData.current
                onClicked: picker.choosePlacement(modelData.value)
            }
        }
    }

    footer: PosDialogButton {
        objectName: "pickerCancel"
        width: parent ? parent.width : 0
        kind: "outlined"
        text: L10n.text("commonCancel", L10n.revision)
        onClicked: Overlays.dismissFrom(root)
    }
}
