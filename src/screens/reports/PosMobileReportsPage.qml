import QtQuick
import Kovra.Kit
import Kovra.Reports
import "qrc:/widgets"

// The handheld Reports tab: view the figures or print today's slips. Both
// modes stay built, so the page keeps its kind and range across switches.
Item {
    id: root
    objectName: "mobileReportsPage"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    // The register's actions: they print today's report of a type with their toasts.
    property var actions: null
    readonly property alias reportsState: printState
    property string initialMode: "view"
    Component.onCompleted: printState.mode = initialMode

    DayEndReportsState {
        id: printState
        actions: root.actions
    }

    Row {
        id: modes
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 8
        Repeater {
            model: [{ "key": "view", "text": "View reports" }, { "key": "print", "text": "Print reports" }]
            delegate: Rectangle {
                required property var modelData
                readonly property bool selected: printState.mode === modelData.key
                objectName: "mode_" + modelData.key
                width: (modes.width - modes.spacing) / 2
                height: 40
                radius: 12
                color: selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                border.color: selected ? Theme.alpha(Theme.primary, 0.35) : Theme.border
                PosText {
                    anchors.centerIn: parent
                    text: modelData.text
                    font.weight: Font.Bold
                    color: parent.selected ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted
                }
                MouseArea { anchors.fill: parent; onClicked: printState.mode = modelData.key }
            }
        }
    }

    PosViewReportsPage {
        id: viewPage
        objectName: "mobileViewPage"
        anchors.top: modes.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        controller: root.controller
        visible: printState.mode === "view"
    }

    ListView {
        objectName: "mobilePrintList"
        anchors.top: modes.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        width: parent.width
        visible: printState.mode === "print"
        clip: true
        spacing: 10
        model: printState.types
        delegate: DayEndReportRow {
            required property var modelData
            x: 16
            width: ListView.view.width - 32
            type: modelData
            list: printState
            compactAction: true
        }
    }
}
