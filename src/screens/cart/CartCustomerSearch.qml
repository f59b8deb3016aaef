import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The inline customer search with its dropdown of results or "Add".
Column {
    id: root
    property QtObject panelState: null
    property color accent: Theme.primary
    spacing: 6

    Rectangle {
        width: parent.width
        height: 44
        radius: 12
        color: Theme.surfaceMuted
        border.color: field.activeFocus ? root.accent : Theme.border
        PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "person"; color: Theme.inkMuted }
        TextField {
            id: field
            objectName: "customerSearchField"
            x: 36
            width: parent.width - 36 - 36
            anchors.verticalCenter: parent.verticalCenter
            background: null
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.ink
            placeholderText: L10n.text("cartCustomerSearchHint", L10n.revision)
            placeholderTextColor: Theme.inkFaint
            text: root.panelState ? root.panelState.searchText : ""
            onTextEdited: root.panelState.searchText = text
        }
        PosSpinner {
            visible: root.panelState && root.panelState.searching
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            color: root.accent
        }
    }
    onVisibleChanged: if (visible) field.forceActiveFocus()

    Rectangle {
        visible: root.panelState && root.panelState.dropdownVisible
        width: parent.width
        height: Math.min(180, list.contentHeight + 8)
        radius: 12
        color: Theme.surface
        border.color: Theme.border
        ListView {
            id: list
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            model: root.panelState ? root.panelState.customerResults : []
            delegate: Item {
                id: resultRow
                required property var modelData
                required property int index
                objectName: "customerResult_" + index
                width: ListView.view.width
                height: 48
                Column {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    PosText { width: parent.width; text: resultRow.modelData.title; font.weight: Font.Bold; elide: Text.ElideRight }
                    PosText {
                        visible: resultRow.modelData.subtitle.length > 0
                        width: parent.width
                        text: resultRow.modelData.subtitle
                        font.pixelSize: 12
                        color: Theme.inkMuted
                        elide: Text.ElideRight
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border; visible: resultRow.index < list.count - 1 }
                MouseArea {
                    anchors.fill: parent
                    enabled: resultRow.modelData.selectable
                    onClicked: root.panelState.chooseCustomer(resultRow.index)
                }
            }
            footer: Item {
                width: ListView.view ? ListView.view.width : 0
                height: root.panelState && root.panelState.customerResults.length === 0 ? 44 : 0
                PosText {
                    objectName: "createCustomer"
                    visible: root.panelState && root.panelState.showCreateAction
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 20
                    text: root.panelState ? root.panelState.createActionLabel : ""
                    color: root.accent
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.panelState.createCustomerFromQuery()
                    }
                }
            }
        }
    }
}
