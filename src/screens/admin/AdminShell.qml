import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The back office as a full page: the hub and the sections it opens.
// Every rule lives in AdminShellState.
Rectangle {
    id: root
    objectName: "adminShell"
    property QtObject state: null
    readonly property string section: state ? state.section : "hub"

    color: Theme.canvas

    PosText {
        objectName: "accessDenied"
        visible: root.state !== null && root.state.accessDenied
        anchors.centerIn: parent
        text: "Access denied"
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    Item {
        visible: root.state !== null && !root.state.accessDenied
        anchors.fill: parent

        AdminPageBar {
            id: bar
            width: parent.width
            title: root.state ? root.state.title : ""
            subtitle: root.state ? root.state.venueLine : ""
            showBack: root.state ? root.state.showBack : false
            onBack: root.state.back()
            onClose: Overlays.dismissFrom(root)
        }
        Item {
            anchors.top: bar.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            AdminHub {
                visible: root.section === "hub"
                anchors.fill: parent
                state: root.state
            }
            Loader {
                anchors.fill: parent
                active: root.section === "tables" && root.state !== null
                sourceComponent: Component { AdminTablesScreen { state: root.state.tablesState } }
            }
            Loader {
                objectName: "menuSection"
                anchors.fill: parent
                active: root.section === "menu" && root.state !== null
                sourceComponent: Component {
                    AdminMenuScreen {
                        state: menuHost.state
                        AdminMenuHost { id: menuHost; controller: root.state.controller }
                    }
                }
            }
            Loader {
                objectName: "ordersSection"
                anchors.fill: parent
                active: root.section === "orders" && root.state !== null && root.state.ordersState !== null
                sourceComponent: Component { AdminOrdersScreen { state: root.state.ordersState } }
            }
        }
    }
}
