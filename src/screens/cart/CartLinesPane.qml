import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// The ticket's lines in cart order, or the empty-ticket placeholder.
Item {
    id: root
    property QtObject controller: null
    property color accent: Theme.primary
    property bool handheld: false
    property bool shortWindow: false
    readonly property alias linesState: paneState

    CartLinesPaneState {
        id: paneState
        controller: root.controller
        handheld: root.handheld
    }

    PosEmptyState {
        anchors.fill: parent
        visible: paneState.empty
        icon: "receipt"
        title: L10n.text("cartEmptyPanelTitle", L10n.revision)
        message: L10n.text("cartEmptyPanelSubtitle", L10n.revision)
        accent: Theme.primary
        availableHeight: height
    }

    ListView {
        id: list
        objectName: "cartLines"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        visible: !paneState.empty
        clip: true
        spacing: 6
        model: paneState.model
        onMovementStarted: list.forceActiveFocus()
        delegate: CartLineRow {
            width: ListView.view.width
            linesState: paneState
            accent: root.accent
            handheld: root.handheld
            shortWindow: root.shortWindow
        }
    }
}
