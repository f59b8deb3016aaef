import QtQuick
import "qrc:/screens/waiter"

// The Tables tab filtered to occupied tables in one zone.
WaiterTablesScreen {
    id: screen
    anchors.fill: parent
    Component.onCompleted: { screen.tables.tapStatus("occupied"); screen.tables.tapZone("11") }
}
