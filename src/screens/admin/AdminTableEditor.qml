import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Creating or editing a table. Closes with {name, capacity, areaId, status}
// on Save; Cancel and close answer nothing. The rules live in AdminTablesState.
AdminPanelFrame {
    id: root
    property string name: ""
    property string capacity: ""
    // A whole number beyond 32 bits stays exact in a real.
    property real areaId: -1
    property string status: "available"
    property bool editing: false
    property var areas: []
    property var statuses: ["available", "occupied", "reserved", "cleaning"]

    // After the overlay has focused the panel itself.
    Component.onCompleted: Qt.callLater(function() { if (nameField) nameField.forceActiveFocus() })

    PosDialogShell {
        id: shell
        anchors.fill: parent
        fullScreen: true
        maxWidth: 440
        icon: "table_restaurant"
        title: root.editing ? L10n.text("adminEditTable", L10n.revision) : L10n.text("adminNewTable", L10n.revision)
        closeAction: function() { Overlays.dismissFrom(root) }

        Column {
            width: parent.width
            spacing: 12
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.text("adminName", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    id: nameField
                    objectName: "nameField"
                    width: parent.width
                    text: root.name
                    onTextEdited: root.name = text
                }
            }
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.text("adminCapacity", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    objectName: "capacityField"
                    width: parent.width
                    text: root.capacity
                    inputMethodHints: Qt.ImhDigitsOnly
                    onTextEdited: root.capacity = text
                }
            }
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.text("adminArea", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                ComboBox {
                    id: areaBox
                    objectName: "areaBox"
                    width: parent.width
                    textRole: "name"
                    model: [{ id: -1, name: L10n.text("adminNoArea", L10n.revision) }].concat(root.areas)
                    currentIndex: {
                        for (let i = 0; i < root.areas.length; ++i)
                            if (root.areas[i].id === root.areaId) return i + 1
                        return 0
                    }
                    onActivated: function(index) { root.areaId = model[index].id }
                    // Area names come from the server: shown as plain text.
                    delegate: PosComboItem {
                        required property var modelData
                        required property int index
                        objectName: "areaChoice_" + index
                        box: areaBox
                        choice: index
                        text: modelData.name
                    }
                }
            }
            Column {
                visible: root.editing
                width: parent.width
                spacing: 4
                PosText { text: L10n.text("adminStatus", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                ComboBox {
                    objectName: "statusBox"
                    width: parent.width
                    model: root.statuses
                    currentIndex: Math.max(0, root.statuses.indexOf(root.status))
                    onActivated: function(index) { root.status = root.statuses[index] }
                }
            }
        }

        footer: PosDialogActionFooter {
            confirmLabel: L10n.text("commonSave", L10n.revision)
            onCancelled: Overlays.dismissFrom(root)
            onConfirmed: Overlays.closeFrom(root, { name: root.name, capacity: root.capacity,
                                                   areaId: root.areaId, status: root.status })
        }
    }
}
