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
                TopicIndex { id: wideIndex; width: parent.width }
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
                    ArticleView { visible: help.shownId.length > 0; width: parent.width }
                    EmptySearch { visible: help.shownId.length === 0; width: parent.width }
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
                TopicIndex { width: parent.width }
                ArticleView { visible: help.shownId.length > 0; width: parent.width }
            }
        }
    }

    component TopicIndex: Column {
        spacing: 10
        Rectangle {
            width: parent.width
            height: 44
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: searchInput.activeFocus ? root.accent : Theme.border
            PosIcon {
                id: searchIcon
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 20; height: 20
                name: "search"
                color: Theme.inkMuted
            }
            TextInput {
                id: searchInput
                objectName: "helpSearch"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: clearButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: help.query
                color: Theme.ink
                font.family: Theme.fontFamily
                font.pixelSize: 14
                clip: true
                selectByMouse: true
                onTextEdited: help.query = text
                PosText {
                    visible: searchInput.text.length === 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Search features or a problem"
                    color: Theme.inkFaint
                    font.pixelSize: 14
                }
            }
            PosIconButton {
                id: clearButton
                objectName: "helpClear"
                visible: help.query.length > 0
                width: visible ? implicitWidth : 0
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                color: Theme.inkMuted
                tooltip: "Clear"
                onClicked: help.clear()
            }
        }
        PosText {
            text: help.versionLine
            font.pixelSize: 12
            color: Theme.inkFaint
        }
        Repeater {
            model: help.topics
            delegate: Rectangle {
                id: tile
                required property var modelData
                readonly property bool current: modelData.id === help.shownId
                objectName: "helpTopic_" + modelData.id
                width: parent.width
                height: tileRow.implicitHeight + 24
                radius: 14
                color: current ? Theme.alpha(root.accent, 0.08) : Theme.surface
                border.width: 1
                border.color: current ? Theme.alpha(root.accent, 0.4) : Theme.border
                Row {
                    id: tileRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 12
                    PosIcon {
                        width: 24; height: 24
                        name: tile.modelData.icon
                        color: root.accent
                    }
                    Column {
                        width: parent.width - 36
                        spacing: 2
                        PosText { width: parent.width; text: tile.modelData.title; font.weight: Font.Bold; elide: Text.ElideRight }
                        PosText {
                            width: parent.width
                            text: tile.modelData.summary
                            font.pixelSize: 13
                            color: Theme.inkMuted
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: help.select(tile.modelData.id)
                }
            }
        }
        EmptySearch { visible: help.topics.length === 0; width: parent.width }
    }

    component EmptySearch: PosText {
        objectName: "helpNoMatch"
        text: "No topic matches that search."
        color: Theme.inkMuted
        wrapMode: Text.Wrap
        topPadding: 8
    }

    component ArticleView: Column {
        objectName: "helpArticle"
        spacing: 8
        PosText {
            width: parent.width
            text: help.shown.title || ""
            font.pixelSize: 24
            font.weight: Font.Black
            wrapMode: Text.Wrap
        }
        PosText {
            width: parent.width
            text: help.shown.summary || ""
            color: Theme.inkMuted
            wrapMode: Text.Wrap
        }
        Repeater {
            model: help.shown.sections || []
            delegate: Column {
                id: section
                required property var modelData
                width: parent.width
                spacing: 6
                topPadding: 10
                PosText { width: parent.width; text: section.modelData.title; font.pixelSize: 16; font.weight: Font.Bold }
                Repeater {
                    model: section.modelData.paragraphs
                    delegate: Item {
                        required property string modelData
                        width: section.width
                        height: paragraph.implicitHeight
                        Rectangle {
                            x: 4; y: 8
                            width: 6; height: 6; radius: 3
                            color: root.accent
                        }
                        PosText {
                            id: paragraph
                            x: 18
                            width: parent.width - 18
                            text: modelData
                            wrapMode: Text.Wrap
                            lineHeight: 1.35
                        }
                    }
                }
            }
        }
    }
}
