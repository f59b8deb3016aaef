import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The card of the shift dialogs: header band, scrolling body, footer with a
// top rule. Centred in the window with the dialogs' insets.
Item {
    id: root
    property real maxWidth: 420
    property real heightShare: 0.9
    property alias header: headerSlot.data
    property alias footer: footerSlot.data
    default property alias body: bodyColumn.data
    readonly property real sideInset: width >= 420 ? 28 : 16

    // Scrolls the body just far enough that the item (inside it) shows whole: a note that says
    // why the action is unavailable must not wait below the window's edge.
    function reveal(item) {
        if (!item || !item.visible || item.height <= 0)
            return
        const top = item.mapToItem(bodyColumn, 0, 0).y + bodyColumn.y
        const bottom = top + item.height + 12
        if (bottom > scroller.contentY + scroller.height)
            scroller.contentY = Math.min(Math.max(0, scroller.contentHeight - scroller.height), bottom - scroller.height)
        else if (top < scroller.contentY)
            scroller.contentY = Math.max(0, top - 12)
    }

    Item {
        id: card
        width: Math.max(0, Math.min(root.maxWidth, root.width - 2 * root.sideInset))
        readonly property real natural: headerSlot.childrenRect.height + bodyColumn.implicitHeight + 40
                                        + footerSlot.childrenRect.height + 33
        height: Math.min(natural, root.height * root.heightShare, root.height - 48)
        anchors.centerIn: parent

        PosBox {
            anchors.fill: parent
            radius: 22
            color: Theme.surface
        }
        Item {
            id: headerSlot
            width: parent.width
            height: childrenRect.height
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(() => headerSlot.width)
            }
        }
        Flickable {
            id: scroller
            anchors.top: headerSlot.bottom
            anchors.bottom: footerBox.top
            width: parent.width
            clip: true
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Column {
                id: bodyColumn
                x: 20
                y: 20
                width: scroller.width - 40
                spacing: 10
            }
        }
        PosBox {
            id: footerBox
            anchors.bottom: parent.bottom
            width: parent.width
            height: footerSlot.childrenRect.height + 33
            topLeftRadius: 0
            topRightRadius: 0
            bottomLeftRadius: 22
            bottomRightRadius: 22
            color: Theme.surface
            borderSides: "top"
            borderWidth: 1
            borderColor: Theme.border
            Item {
                id: footerSlot
                x: 20
                y: 16
                width: parent.width - 40
                height: childrenRect.height
                onChildrenChanged: {
                    for (let i = 0; i < children.length; ++i)
                        children[i].width = Qt.binding(() => footerSlot.width)
                }
            }
        }
    }
}
