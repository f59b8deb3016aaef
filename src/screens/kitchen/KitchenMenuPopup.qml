import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// A drop-down list under its parent: a dot in each entry's colour, the label
// (extra bold when selected) and a check on the selected one.
Popup {
    id: menu
    // [{value, label, color, selected}]
    property var entries: []
    signal chosen(string value)

    // Runs after the tap's release is handled: a choice may take this menu's
    // screen away, and a tap handler released outside any window warns.
    function pick(value) {
        close()
        chosen(value)
    }

    // Under its parent, right edges aligned; never past the window's edges.
    x: parent ? parent.width - width : 0
    y: parent ? parent.height + 6 : 0
    margins: 8
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // As wide as the longest label needs: the labels are never cut.
    width: Math.max(200, widest.implicitWidth + 76 + 12)
    padding: 6
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        Column {
            id: widest
            visible: false
            Repeater {
                model: menu.entries
                PosText {
                    required property var modelData
                    text: modelData.label
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
            }
        }
    }
    contentItem: Column {
        id: rows
        Repeater {
            model: menu.entries
            Rectangle {
                id: row
                required property var modelData
                objectName: "menuEntry_" + modelData.value
                width: menu.width - 12
                height: 44
                radius: 8
                color: tap.pressed ? Theme.surfaceMuted : "transparent"
                Rectangle {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10; height: 10; radius: 5
                    color: row.modelData.color
                }
                PosText {
                    id: label
                    objectName: "menuEntryLabel"
                    x: 30
                    width: parent.width - 64
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.label
                    font.pixelSize: 15
                    font.weight: row.modelData.selected ? Font.ExtraBold : Font.DemiBold
                    elide: Text.ElideRight
                }
                PosIcon {
                    visible: row.modelData.selected
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    name: "check"
                    color: row.modelData.color
                }
                TapHandler {
                    id: tap
                    onTapped: Qt.callLater(menu.pick, row.modelData.value)
                }
            }
        }
    }
}
