import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The menu editor alone, in a large sheet from the bottom of the window.
Item {
    id: root
    objectName: "adminMenuSheet"
    property QtObject controller: null
    property color accent: Theme.primary
    readonly property real frameWidth: AdminKit.menuSheetWidth(width)

    // The sheet rides above an on-screen keyboard while a field of the editor has it.
    PosKeyboardSheetHost {
        id: keyboardHost
        anchors.fill: parent
        windowHeight: root.height

        Item {
            id: frame
            width: root.frameWidth
            height: Math.min(parent.height, Overlays.sheetHeight(root.height, 0))
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter

            PosBox {
                anchors.fill: parent
                topLeftRadius: 24
                topRightRadius: 24
                color: Theme.surface
                borderWidth: root.width >= 900 ? 1 : 0
                borderColor: Theme.border
            }
            Row {
                id: header
                x: 16
                y: 14
                spacing: 12
                Item {
                    width: 40
                    height: 40
                    PosBox { anchors.fill: parent; radius: 12; color: Theme.softBackground(root.accent, Theme.dark) }
                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "menu_book"; color: Theme.softForeground(root.accent, Theme.dark) }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: L10n.text("adminMenu", L10n.revision); font.pixelSize: 17; font.weight: Font.ExtraBold }
                    PosText { text: L10n.text("adminMenuSubtitle", L10n.revision); color: Theme.inkMuted; font.pixelSize: 13 }
                }
            }
            PosIconButton {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: 16
                width: 40
                height: 40
                icon: "close"
                iconSize: 22
                color: Theme.ink
                tooltip: L10n.text("commonClose", L10n.revision)
                onClicked: Overlays.dismissFrom(root)
            }
            Rectangle { id: divider; y: 68; width: parent.width; height: 1; color: Theme.border }
            AdminMenuScreen {
                anchors.top: divider.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                state: menuHost.state
                AdminMenuHost { id: menuHost; controller: root.controller }
            }
        }
    }
}
