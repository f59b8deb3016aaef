import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// "Language": a row closes the dialog with its language code (applied by
// the caller once closed); Cancel closes with nothing.
PosDialogShell {
    id: root
    objectName: "languagePicker"
    property QtObject locale: null

    title: L10n.posText("languagePickerTitle", "Language", L10n.revision)
    icon: "language"
    maxWidth: 360

    PosLanguagePickerState {
        id: picker
        locale: root.locale
    }

    Column {
        width: parent.width
        spacing: 8
        PosText {
            width: parent.width
            text: L10n.posText("languagePickerHint", "Choose a language for this register", L10n.revision)
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.inkMuted
        }
        Repeater {
            model: picker.rows
            delegate: PosPickerRow {
                required property var modelData
                objectName: "languageRow_" + modelData.code
                title: modelData.name
                current: modelData.current
                onClicked: Overlays.closeFrom(root, modelData.code)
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
