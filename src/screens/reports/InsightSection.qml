import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One titled section of the insights, styled by its position.
Rectangle {
    id: root
    property var section: ({})
    readonly property var colours: ["#047857", "#B45309", "#0369A1", "#6D28D9"]
    readonly property var icons: ["trending_up", "restaurant", "format_quote", "lightbulb"]
    readonly property color tone: colours[(section.style || 0) % 4]
    height: column.implicitHeight + 24
    radius: 12
    color: "#F8FAFC"

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8
        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 32
                height: 32
                radius: 9
                color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.12)
                PosIcon {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    name: root.icons[(root.section.style || 0) % 4]
                    color: root.tone
                }
            }
            Column {
                width: parent.width - 42
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: root.section.title || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: "#0F172A"
                    wrapMode: Text.Wrap
                }
                Text {
                    visible: text.length > 0
                    width: parent.width
                    text: root.section.summary || ""
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: "#475569"
                    wrapMode: Text.Wrap
                }
            }
        }
        Repeater {
            model: root.section.bullets || []
            delegate: Row {
                required property var modelData
                width: column.width
                spacing: 8
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: "#2F7BFF"
                    y: 7
                }
                Text {
                    width: parent.width - 14
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: "#334155"
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
