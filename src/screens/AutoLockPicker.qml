import QtQuick
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// The auto-lock on/off dialog; closed() after a choice or cancel.
PosDialogShell {
    id: root
    objectName: "autoLockPicker"

    property var controller: typeof PosIdleLockController !== "undefined" ? PosIdleLockController : null
    readonly property alias state: picker
    signal closed()

    AutoLockPickerState {
        id: picker
        controller: root.controller
        onClosed: root.closed()
    }

    maxWidth: 420
    title: L10n.text("autoLockPickerTitle", L10n.revision)
    subtitle: L10n.text("autoLockPickerHint", L10n.revision)
    icon: "info_outline"
    closeAction: function () { root.closed() }

    Column {
        width: Math.min(parent.width, 380)
        spacing: 8
        Repeater {
            model: picker.choices
            PosSelectTile {
                required property var modelData
                objectName: "autoLock_" + (modelData.value ? "on" : "off")
                width: parent.width
                title: modelData.title
                subtitle: modelData.hint
                selected: modelData.selected
                leading: Component {
                    PosIcon {
                        objectName: "autoLockIcon"
                        implicitWidth: 22; implicitHeight: 22
                        name: modelData.icon
                        color: modelData.selected ? Theme.primary : Theme.inkMuted
                    }
                }
                onTapped: picker.choose(modelData.value)
            }
        }
    }

    footer: PosDialogButton {
        objectName: "autoLockCancel"
        width: parent ? parent.width : 200
        kind: "outlined"
        text: L10n.text("commonCancel", L10n.revision)
        onClicked: root.closed()
    }
}
