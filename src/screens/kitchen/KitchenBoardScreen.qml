import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Kitchen
import "qrc:/widgets"

// The kitchen's lanes: side by side from 900 px of board width, as tabs
// below; a spinner until the first board, an error view while it is empty.
Item {
    id: root
    objectName: "kitchenBoard"
    property var controller: typeof KitchenController !== "undefined" ? KitchenController : null
    property var posController: typeof PosController !== "undefined" ? PosController : null
    property var printJobs: typeof PrintJobCoordinator !== "undefined" ? PrintJobCoordinator : null
    readonly property alias board: board

    KitchenBoardState {
        id: board
        controller: root.controller
        posController: root.posController
        printJobs: root.printJobs
        boardWidth: root.width
    }

    PosSpinner {
        objectName: "boardSpinner"
        visible: board.showSpinner
        anchors.centerIn: parent
        width: 44; height: 44
        strokeWidth: 4
        color: Theme.primary
    }

    Column {
        objectName: "boardError"
        visible: board.showError
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 14
        PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "error_outline"; color: "#DC2626" }
        PosText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: board.errorText
            wrapMode: Text.Wrap
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        PosDialogButton {
            objectName: "boardRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "filled"
            icon: "refresh"
            text: board.refreshLabel
            onClicked: board.retry()
        }
    }

    // --- side by side ---------------------------------------------------------
    Row {
        id: columns
        objectName: "boardColumns"
        visible: !board.showSpinner && !board.showError && board.sideBySide
        anchors.fill: parent
        spacing: 12
        Repeater {
            model: columns.visible ? board.laneKeys : []
            KitchenLaneColumn {
                required property int index
                width: (columns.width - columns.spacing * (board.laneKeys.length - 1)) / Math.max(1, board.laneKeys.length)
                height: columns.height
                // The full card at every height: a short board scrolls its lanes.
                compact: false
                lane: board.lanes[index] || ({})
                host: board
            }
        }
    }

    // --- tabs -----------------------------------------------------------------
    Item {
        id: tabs
        objectName: "boardTabs"
        visible: !board.showSpinner && !board.showError && !board.sideBySide
        anchors.fill: parent
        property int current: 0

        Flickable {
            id: tabStrip
            width: parent.width
            height: 48
            contentWidth: tabRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: tabRow
                spacing: 6
                Repeater {
                    model: tabs.visible ? board.laneKeys : []
                    Rectangle {
                        id: tab
                        required property int index
                        readonly property var modelData: board.lanes[index] || ({})
                        objectName: "laneTab_" + (modelData.key || "")
                        readonly property bool selected: tabs.current === index
                        height: 44
                        width: tabText.implicitWidth + 28
                        radius: 12
                        color: selected ? Theme.alpha(modelData.accent || Theme.primary, 0.16) : "transparent"
                        border.width: selected ? 1 : 0
                        border.color: modelData.accent || Theme.primary
                        PosText {
                            id: tabText
                            objectName: "laneTabText"
                            anchors.centerIn: parent
                            text: tab.modelData.tabLabel || ""
                            color: tab.selected ? Theme.inkFor(tab.modelData.accent || Theme.primary, Theme.dark) : Theme.inkMuted
                            font.pixelSize: 15
                            font.weight: Font.ExtraBold
                        }
                        TapHandler { onTapped: tabs.current = tab.index }
                    }
                }
            }
        }
        KitchenLaneColumn {
            anchors.top: tabStrip.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            compact: true
            lane: tabs.visible && board.lanes.length > 0 ? board.lanes[Math.min(tabs.current, board.lanes.length - 1)] : ({})
            host: board
        }
    }
}
