import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Item images": how this register shows item and category photos. A row
// stores its layout at once and the dialog stays open; Done closes it.
PosDialogShell {
    id: root

    property QtObject catalogLayout: typeof PosCatalogLayoutSettings !== "undefined" ? PosCatalogLayoutSettings : null
    readonly property int current: catalogLayout ? catalogLayout.layout : 0

    title: "Item images"
    icon: "image"
    // The rows get 420 px inside the frame's 20 px sides; Done is the one action.
    maxWidth: 460

    readonly property var rows: [
        { layout: 0, icon: "image", title: "Images", description: "Item photos on the cards. Items without a photo use color tiles" },
        { layout: 1, icon: "palette", title: "Color cards · no images", description: "Names and prices only. No item or category photos" },
        { layout: 2, icon: "collections", title: "Category images · color cards", description: "Category photos stay. Item cards have no photo" }
    ]

    Column {
        width: parent.width
        spacing: 8
        PosText {
            width: parent.width
            text: "This register only. Menu data is unchanged."
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.inkMuted
        }
        Repeater {
            model: root.rows
            delegate: Rectangle {
                id: row
                objectName: "layoutRow"
                required property var modelData
                readonly property bool chosen: root.current === modelData.layout
                width: parent.width
                height: rowContent.implicitHeight + 20
                radius: 14
                color: chosen ? Theme.softBackground(Theme.primary, Theme.dark) : "transparent"
                border.width: 1
                border.color: chosen ? Theme.alpha(Theme.primary, 0.3) : Theme.border
                Row {
                    id: rowContent
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 12
                    PosIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        name: row.modelData.icon
                        color: row.chosen ? Theme.primary : Theme.inkMuted
                    }
                    Column {
                        width: parent.width - 22 - 24 - 24
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        PosText { width: parent.width; text: row.modelData.title; font.weight: 700; wrapMode: Text.Wrap }
                        PosText {
                            width: parent.width
                            text: row.modelData.description
                            font.pixelSize: 12
                            color: Theme.inkMuted
                            wrapMode: Text.Wrap
                        }
                    }
                    PosIcon {
                        visible: row.chosen
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        name: "check"
                        color: Theme.primary
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (root.catalogLayout) root.catalogLayout.layout = row.modelData.layout
                }
            }
        }
    }

    footer: Item {
        width: parent ? parent.width : 0
        implicitHeight: 50
        PosPrimaryButton {
            objectName: "layoutDone"
            width: 140
            anchors.right: parent.right
            text: "Done"
            action: function() { Overlays.closeFrom(root, true) }
        }
    }
}
