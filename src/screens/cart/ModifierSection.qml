import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Variants or one modifier group: its cards in a 3/2/1-column grid.
ModifierSectionFrame {
    id: root
    property var section: ({})
    signal cardTapped(int cardId)

    number: section.number || 0
    title: section.title || ""
    pill: section.pill || ""
    counter: section.counter || ""
    counterMuted: section.counterMuted || false
    objectName: "section_" + (section.kind || "") + "_" + (section.id || 0)

    Flow {
        id: grid
        width: parent.width
        spacing: 10
        readonly property int columns: width >= 560 ? 3 : (width >= 360 ? 2 : 1)
        readonly property real cardWidth: (width - (columns - 1) * 10) / columns
        Repeater {
            model: root.section.cards || []
            Rectangle {
                id: card
                required property var modelData
                objectName: "card_" + modelData.id
                // Switched off in the back office: marked as a switched-off item is, and not taken.
                readonly property bool unavailable: modelData.unavailable === true
                opacity: unavailable ? 0.6 : 1
                width: grid.cardWidth
                height: Math.max(56, cardLabel.implicitHeight + 24)
                radius: 12
                color: modelData.chosen ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                border.color: modelData.chosen ? Theme.primary : Theme.border
                border.width: modelData.chosen ? 2 : 1
                Behavior on color { ColorAnimation { duration: 160 } }
                // Round for a single choice, square for several.
                Rectangle {
                    id: indicator
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    radius: root.section.single ? 10 : 5
                    color: !root.section.single && card.modelData.chosen ? Theme.primary : "transparent"
                    border.color: card.modelData.chosen ? Theme.primary : Theme.inkFaint
                    border.width: root.section.single && card.modelData.chosen ? 6 : 2
                    PosIcon {
                        anchors.centerIn: parent
                        visible: !root.section.single
                        width: 14
                        height: 14
                        name: card.modelData.chosen ? "check" : "add"
                        color: card.modelData.chosen ? "white" : Theme.inkFaint
                    }
                }
                PosText {
                    id: cardLabel
                    anchors.left: indicator.right
                    anchors.leftMargin: 10
                    anchors.right: priceText.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.modelData.label
                    font.weight: card.modelData.chosen ? Font.Bold : Font.Medium
                    font.strikeout: card.unavailable
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PosText {
                    id: priceText
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.unavailable ? L10n.posText("menuNotAvailableBadge", "Not available", L10n.revision)
                                           : card.modelData.price
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: card.unavailable ? (Theme.dark ? "#F87171" : "#B83232") : Theme.inkMuted
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !card.unavailable
                    onClicked: root.cardTapped(card.modelData.id)
                }
            }
        }
    }
}
