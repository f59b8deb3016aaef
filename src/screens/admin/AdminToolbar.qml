import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The bar above a back-office list: a leading control (a search field) and
// the actions. Stacked below 600 px when asked to, else one wrapping flow.
Item {
    id: root
    property Item leading: null
    property list<Item> actions
    property bool stackWhenNarrow: false
    readonly property bool stacked: AdminKit.toolbarStacks(width, stackWhenNarrow)

    implicitHeight: (stacked ? stackColumn.implicitHeight : flow.implicitHeight) + 20

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }
    Flow {
        id: flow
        visible: !root.stacked
        x: 12
        y: 10
        width: root.width - 24
        spacing: 8
    }
    Column {
        id: stackColumn
        visible: root.stacked
        x: 12
        y: 10
        width: root.width - 24
        spacing: 8
        Item { id: stackLead; width: parent.width; height: childrenRect.height }
        Item {
            width: parent.width
            height: stackActions.implicitHeight * stackActions.scale
            // Scaled down, never up, so every action stays on the one row.
            Row {
                id: stackActions
                spacing: 6
                transformOrigin: Item.TopLeft
                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
            }
        }
    }

    // The leading control first, then the actions: the flow keeps the order children arrive in.
    function place() {
        for (let i = 0; i < root.actions.length; ++i)
            root.actions[i].parent = null
        if (root.leading)
            root.leading.parent = root.stacked ? stackLead : flow
        for (let j = 0; j < root.actions.length; ++j)
            root.actions[j].parent = root.stacked ? stackActions : flow
    }
    onStackedChanged: place()
    onLeadingChanged: place()
    onActionsChanged: place()
    Component.onCompleted: place()
}
