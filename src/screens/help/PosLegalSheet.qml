import QtQuick
import Kovra.Kit
import Kovra.Settings
import "qrc:/widgets"

// A legal sheet: the header card, then one numbered card per section.
PosSheetFrame {
    id: root
    objectName: "legalSheet"
    property string document: "terms"

    PosLegalSheetState {
        id: legal
        document: root.document
    }

    icon: legal.icon
    title: legal.title
    subtitle: legal.updatedLabel

    PosBox {
        objectName: "legalHeaderCard"
        width: parent.width
        height: headerCard.implicitHeight + 36
        radius: 18
        borderWidth: 1
        borderColor: Theme.alpha(Theme.primary, 0.18)
        gradient: legal.headerGradient(Theme.softBackground(Theme.primary, Theme.dark), Theme.surface)
        Column {
            id: headerCard
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 10
            Rectangle {
                width: pill.implicitWidth + 20
                height: 24
                radius: 12
                color: Theme.alpha(Theme.primary, 0.12)
                PosText {
                    id: pill
                    anchors.centerIn: parent
                    text: legal.updatedLabel
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: Theme.softForeground(Theme.primary, Theme.dark)
                }
            }
            PosText { width: parent.width; text: legal.title; font.pixelSize: 26; font.weight: Font.Black; wrapMode: Text.Wrap }
            PosText { width: parent.width; text: legal.introduction; font.pixelSize: 14; lineHeight: 1.5; wrapMode: Text.Wrap }
        }
    }

    Repeater {
        model: legal.cards
        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "legalCard" + modelData.position
            width: parent.width
            height: cardColumn.implicitHeight + 28
            radius: 16
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            Column {
                id: cardColumn
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8
                Row {
                    width: parent.width
                    spacing: 10
                    Rectangle {
                        width: 26; height: 26; radius: 8
                        color: Theme.softBackground(Theme.primary, Theme.dark)
                        PosText {
                            anchors.centerIn: parent
                            text: card.modelData.position
                            font.pixelSize: 12
                            font.weight: Font.Black
                            color: Theme.softForeground(Theme.primary, Theme.dark)
                        }
                    }
                    PosText {
                        objectName: "legalHeading"
                        width: parent.width - 36
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.modelData.heading
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                }
                Repeater {
                    model: card.modelData.paragraphs
                    delegate: Item {
                        required property var modelData
                        width: cardColumn.width
                        height: para.implicitHeight
                        Rectangle {
                            visible: modelData.bullet
                            x: 4; y: 7
                            width: 6; height: 6; radius: 3
                            color: Theme.primary
                        }
                        PosText {
                            id: para
                            x: modelData.bullet ? 18 : 0
                            width: parent.width - x
                            text: modelData.text
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            lineHeight: 1.35
                        }
                    }
                }
            }
        }
    }
}
