import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Settings
import "qrc:/widgets"

// "Help & guide": the topic index with its search beside the open article
// from 920 px, one column below. The close button leaves as Back does.
Rectangle {
    id: root
    objectName: "helpPage"
    readonly property alias helpState: help
    readonly property color accent: Theme.primary
    color: Theme.canvas

    PosHelpPageState {
        id: help
        width: root.width
    }

    Rectangle {
        id: topBar
        width: parent.width
        height: 60
        color: Theme.surface
        PosText {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            text: "Help & guide"
            font.pixelSize: 19
            font.weight: Font.ExtraBold
        }
        PosIconButton {
            objectName: "helpClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            color: Theme.ink
            tooltip: "Close"
            onClicked: Overlays.dismissFrom(root)
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.border }
    }

    Item {
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        // Two panes: each side scrolls by itself.
        Row {
            visible: help.twoPanes
            anchors.fill: parent
            anchors.margins: 20
            spacing: 20
            Flickable {
                width: 320
                height: parent.height
                contentHeight: wideIndex.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                PosHelpPageTopicIndex { id: wideIndex; width: parent.width; helpState: help; accent: root.accent }
            }
            Flickable {
                objectName: "helpArticlePane"
                width: parent.width - 340
                height: parent.height
                contentHeight: wideArticle.implicitHeight + 20
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: wideArticle
                    width: parent.width
                    PosHelpPageArticleView { visible: help.shownId.length > 0; width: parent.width; helpState: help; accent: root.accent }
                    PosHelpPageEmptySearch { visible: help.shownId.length === 0; width: parent.width }
                }
            }
        }

        Flickable {
            visible: !help.twoPanes
            anchors.fill: parent
            anchors.margins: 16
            contentHeight: narrow.implicitHeight + 20
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: narrow
                width: parent.width
                spacing: 20
                PosHelpPageTopicIndex { width: parent.width; helpState: help; accent: root.accent }
                PosHelpPageArticleView { visible: help.shownId.length > 0; width: parent.width; helpState: help; accent: root.accent }
            }
        }
    }
}
