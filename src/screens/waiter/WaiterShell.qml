import QtQuick
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"

// The waiter ("captain") work mode: four tabs under a bottom bar, or order
// entry in place of all of them. The new-order banner lies over the tab content.
Rectangle {
    id: root
    objectName: "waiterShell"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias shell: shellState
    color: Theme.canvas

    WaiterShellState {
        id: shellState
        controller: root.controller
        windowWidth: root.width
    }
    Component.onDestruction: shellState.dispose()

    Loader {
        id: entryLoader
        objectName: "waiterOrderEntryLoader"
        anchors.fill: parent
        active: shellState.orderEntry
        sourceComponent: WaiterOrderScreen {
            controller: root.controller
            onCloseRequested: shellState.closeOrderEntry()
        }
    }

    Item {
        id: tabsFrame
        anchors.fill: parent
        visible: !shellState.orderEntry

        WaiterShiftBanner {
            id: shiftBanner
            controller: root.controller
            x: 12
            y: visible ? 8 : 0
            width: parent.width - 24
        }

        Loader {
            id: tabsLoader
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: shiftBanner.bottom
            anchors.topMargin: shiftBanner.visible ? 4 : 0
            anchors.bottom: navBar.top
            // Made afresh after order entry: filters start cleared.
            active: !shellState.orderEntry
            sourceComponent: Item {
                WaiterTablesScreen {
                    anchors.fill: parent
                    visible: shellState.tab === 0
                    controller: root.controller
                    onOpenOrderEntry: shellState.openOrderEntry()
                }
                WaiterOrdersScreen {
                    anchors.fill: parent
                    visible: shellState.tab === 1
                    controller: root.controller
                    onOpenOrderEntry: shellState.openOrderEntry()
                }
                Item {
                    objectName: "waiterAlertsScreen"
                    anchors.fill: parent
                    visible: shellState.tab === 2
                    StaffNotificationsPanel {
                        anchors.fill: parent
                        embedded: true
                        controller: root.controller
                    }
                }
                WaiterProfileScreen {
                    anchors.fill: parent
                    visible: shellState.tab === 3
                    controller: root.controller
                }
            }
        }

        // A new order from another channel, over the tab content only.
        NewOrderAlertBannerHost {
            anchors.fill: tabsLoader
            active: !shellState.orderEntry
            controller: root.controller
        }

        Rectangle {
            id: navBar
            objectName: "waiterNavBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 68
            color: Theme.surface
            Rectangle { width: parent.width; height: 1; color: Theme.border }
            Row {
                anchors.fill: parent
                Repeater {
                    model: shellState.tabs
                    Item {
                        id: tabItem
                        required property var modelData
                        required property int index
                        objectName: "waiterTab_" + index
                        width: navBar.width / 4
                        height: navBar.height
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 8
                            width: 56; height: 30; radius: 15
                            color: tabItem.modelData.selected ? Theme.softBackground(Theme.primary, Theme.dark) : "transparent"
                            PosIcon {
                                anchors.centerIn: parent
                                width: 22; height: 22
                                name: tabItem.modelData.icon
                                color: tabItem.modelData.selected ? Theme.primaryInk : Theme.inkMuted
                            }
                            Rectangle {
                                objectName: "waiterTabBadge_" + tabItem.index
                                visible: tabItem.modelData.badge.length > 0
                                x: parent.width - 18; y: -2
                                width: Math.max(18, badgeText.implicitWidth + 8); height: 18; radius: 9
                                color: Theme.fillFor("#EF4444")
                                PosText { id: badgeText; anchors.centerIn: parent; text: tabItem.modelData.badge; color: "white"; font.pixelSize: 10; font.weight: Font.ExtraBold }
                            }
                        }
                        PosText {
                            visible: tabItem.modelData.showLabel
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 42
                            text: tabItem.modelData.label
                            font.pixelSize: 12
                            font.weight: tabItem.modelData.selected ? Font.ExtraBold : Font.DemiBold
                            color: tabItem.modelData.selected ? Theme.primaryInk : Theme.inkMuted
                        }
                        MouseArea { anchors.fill: parent; onClicked: shellState.tab = tabItem.index }
                    }
                }
            }
        }
    }
}
