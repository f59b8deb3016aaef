import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The open topic: its title, summary and sections.
Column {
    id: article
    required property QtObject helpState
    property color accent: Theme.primary
    objectName: "helpArticle"
    spacing: 8
    PosText {
        width: parent.width
        text: article.helpState.shown.title || ""
        font.pixelSize: 24
        font.weight: Font.Black
        wrapMode: Text.Wrap
    }
    PosText {
        width: parent.width
        text: article.helpState.shown.summary || ""
        color: Theme.inkMuted
        wrapMode: Text.Wrap
    }
    Repeater {
        model: article.helpState.shown.sections || []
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
                        color: article.accent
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
