import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The handheld's bottom bar: the tabs the staff member may open.
Rectangle {
    id: root
    objectName: "mobileNavBar"

    property var entries: []
    property int selected: 0
    property int ordersBadge: 0
    readonly property color accent: Theme.primary
    signal select(int index)

    readonly property var icons: ({ "refresh": "point_of_sale", "orders": "receipt", "ai_menu": "chat_bubble_outline",
                                     "menu": "local_cafe", "reports": "print" })

    implicitHeight: 64
    color: Theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.border
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: root.entries
            delegate: Item {
                required property var modelData
                readonly property bool current: modelData.index === root.selected
                objectName: "navEntry_" + modelData.key
                width: root.width / Math.max(1, root.entries.length)
                height: root.height

                Column {
                    anchors.centerIn: parent
                    spacing: 3
                    PosIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 22
                        height: 22
                        name: root.icons[modelData.key] || "more_horiz"
                        color: current ? root.accent : Theme.inkMuted
                    }
                    PosText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData.label
                        font.pixelSize: 11
                        font.weight: current ? Font.ExtraBold : Font.DemiBold
                        color: current ? root.accent : Theme.inkMuted
                    }
                }
                Rectangle {
                    visible: modelData.key === "orders" && root.ordersBadge > 0
                    x: parent.width / 2 + 6
                    y: 8
                    height: 18
                    width: Math.max(18, badgeText.implicitWidth + 10)
                    radius: 9
                    color: root.accent
                    PosText {
                        id: badgeText
                        anchors.centerIn: parent
                        text: root.ordersBadge > 99 ? "99+" : String(root.ordersBadge)
                        color: "white"
                        font.pixelSize: 10
                        font.weight: Font.Black
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.select(modelData.index)
                }
            }
        }
    }
}
