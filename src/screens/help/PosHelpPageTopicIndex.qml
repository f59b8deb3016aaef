import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The search and the list of topics.
Column {
    id: topicIndex
    required property QtObject helpState
    property color accent: Theme.primary
    spacing: 10
    Rectangle {
        width: parent.width
        height: 44
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: searchInput.activeFocus ? topicIndex.accent : Theme.border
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
            text: topicIndex.helpState.query
            color: Theme.ink
            font.family: Theme.fontFamily
            font.pixelSize: 14
            clip: true
            selectByMouse: true
            onTextEdited: topicIndex.helpState.query = text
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
            visible: topicIndex.helpState.query.length > 0
            width: visible ? implicitWidth : 0
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            color: Theme.inkMuted
            tooltip: "Clear"
            onClicked: topicIndex.helpState.clear()
        }
    }
    PosText {
        text: topicIndex.helpState.versionLine
        font.pixelSize: 12
        color: Theme.inkFaint
    }
    Repeater {
        model: topicIndex.helpState.topics
        delegate: Rectangle {
            id: tile
            required property var modelData
            readonly property bool current: modelData.id === topicIndex.helpState.shownId
            objectName: "helpTopic_" + modelData.id
            width: parent.width
            height: tileRow.implicitHeight + 24
            radius: 14
            color: current ? Theme.alpha(topicIndex.accent, 0.08) : Theme.surface
            border.width: 1
            border.color: current ? Theme.alpha(topicIndex.accent, 0.4) : Theme.border
            Row {
                id: tileRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                PosIcon {
                    width: 24; height: 24
                    name: tile.modelData.icon
                    color: topicIndex.accent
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
                onClicked: topicIndex.helpState.select(tile.modelData.id)
            }
        }
    }
    PosHelpPageEmptySearch { visible: topicIndex.helpState.topics.length === 0; width: parent.width }
}
