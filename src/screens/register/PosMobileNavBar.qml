import QtQuick
import Kovra.Kit
import Kovra.Register
import "qrc:/widgets"

// The handheld's bottom bar: a rounded floating bar with the tabs the staff
// member may open, in table order; "AI" carries the turning orb. A tap
// reports the tab's table index; the shell decides whether to switch.
Item {
    id: root
    objectName: "mobileNavBar"

    // [{index, key, label}] of the permitted tabs.
    property var entries: []
    property int selected: 0
    property int ordersBadge: 0
    // The platform's wish for less motion; the orb stands still while it holds.
    property bool reducedMotion: typeof Motion !== "undefined" && Motion ? Motion.reduced : false
    readonly property color accent: Theme.primary
    signal select(int index)

    readonly property var icons: ({ "refresh": "point_of_sale", "orders": "receipt", "menu": "menu_book",
                                     "reports": "bar_chart" })

    implicitHeight: 76

    Rectangle {
        id: bar
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 6
        anchors.bottomMargin: 8
        radius: 22
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        Row {
            anchors.fill: parent
            Repeater {
                model: root.entries
                delegate: Item {
                    id: tab
                    required property var modelData
                    readonly property bool current: modelData.index === root.selected
                    objectName: "navEntry_" + modelData.key
                    width: bar.width / Math.max(1, root.entries.length)
                    height: bar.height

                    Column {
                        anchors.centerIn: parent
                        spacing: 3
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 28
                            height: 28
                            PosIcon {
                                anchors.centerIn: parent
                                visible: tab.modelData.key !== "ai_menu"
                                width: 22
                                height: 22
                                name: root.icons[tab.modelData.key] || "more_horiz"
                                color: tab.current ? root.accent : Theme.inkMuted
                            }
                            PosAiOrb {
                                objectName: "aiOrb"
                                anchors.fill: parent
                                visible: tab.modelData.key === "ai_menu"
                                active: tab.current
                                reducedMotion: root.reducedMotion
                            }
                        }
                        PosText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tab.modelData.label
                            font.pixelSize: 11
                            font.weight: tab.current ? Font.ExtraBold : Font.DemiBold
                            color: tab.current ? root.accent : Theme.inkMuted
                        }
                    }
                    Rectangle {
                        objectName: "ordersBadge"
                        visible: tab.modelData.key === "orders" && root.ordersBadge > 0
                        x: parent.width / 2 + 6
                        y: 6
                        height: 18
                        width: Math.max(18, badgeText.implicitWidth + 10)
                        radius: 9
                        color: "#DC2626"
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
                        onClicked: root.select(tab.modelData.index)
                    }
                }
            }
        }
    }
}
