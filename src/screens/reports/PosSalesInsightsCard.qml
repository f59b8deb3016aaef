import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import Kovra.Kit
import Kovra.Reports
import "qrc:/widgets"

// AI summary of sales and customer notes over a chosen timeframe; asked
// for only on a press of its button. Keeps its light colours in both themes.
Item {
    id: root
    objectName: "salesInsightsCard"
    // Its controls too keep the light look on the dark theme's page.
    Material.theme: Material.Light
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias insights: insights
    implicitHeight: inner.implicitHeight + 3

    PosSalesInsightsCardState {
        id: insights
        controller: root.controller
    }
    Component.onDestruction: insights.dispose()

    // The 1.5 px gradient frame, its colours running corner to corner.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: root.width
                y2: root.height
                GradientStop { position: 0.0; color: "#2F7BFF" }
                GradientStop { position: 0.35; color: "#3EE0FF" }
                GradientStop { position: 0.7; color: "#3DDC8C" }
                GradientStop { position: 1.0; color: "#B07CFF" }
            }
            startX: 18
            startY: 0
            PathLine { x: root.width - 18; y: 0 }
            PathArc { x: root.width; y: 18; radiusX: 18; radiusY: 18 }
            PathLine { x: root.width; y: root.height - 18 }
            PathArc { x: root.width - 18; y: root.height; radiusX: 18; radiusY: 18 }
            PathLine { x: 18; y: root.height }
            PathArc { x: 0; y: root.height - 18; radiusX: 18; radiusY: 18 }
            PathLine { x: 0; y: 18 }
            PathArc { x: 18; y: 0; radiusX: 18; radiusY: 18 }
        }
    }
    Rectangle {
        id: inner
        x: 1.5
        y: 1.5
        width: parent.width - 3
        implicitHeight: column.implicitHeight + 32
        height: parent.height - 3
        radius: 16.5
        color: "white"

        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            Text {
                width: parent.width
                text: "AI Sales & Feedback Insights"
                textFormat: Text.PlainText
                font.pixelSize: 17
                font.weight: Font.Bold
                color: "#0F172A"
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: "Plain-language summary of sales and customer notes — no technical jargon."
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: "#64748B"
                wrapMode: Text.Wrap
            }
            ComboBox {
                objectName: "insightsTimeframe"
                width: parent.width
                // Flat: its raised shadow drew as a dark slab over the card on the dark page.
                Material.elevation: 0
                Material.background: "#F1F5F9"
                model: insights.timeframeLabels
                currentIndex: insights.timeframeIndex
                enabled: !insights.generating
                onActivated: (i) => insights.timeframeIndex = i
            }
            Rectangle {
                objectName: "insightsGenerate"
                width: parent.width
                height: 44
                radius: 12
                color: insights.generating ? "#93B8FF" : Theme.fillFor("#2F7BFF")
                Text {
                    visible: !insights.generating
                    anchors.centerIn: parent
                    text: "Generate insights"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                PosSpinner {
                    visible: insights.generating
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !insights.generating
                    onClicked: insights.generate()
                }
            }
            Text {
                objectName: "insightsError"
                visible: insights.errorText.length > 0
                width: parent.width
                text: insights.errorText
                textFormat: Text.PlainText
                color: "#B42318"
                wrapMode: Text.Wrap
            }
            // 16 px under the button or the error: the card's 10 and these 6.
            Column {
                width: parent.width
                topPadding: 6
                spacing: 10

                // Empty state.
                Column {
                    visible: !insights.hasResult
                    width: parent.width
                    spacing: 8
                    InsightOrb {
                        objectName: "insightsOrb"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 42
                        height: 42
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "No insights generated yet"
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: "#0F172A"
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "Click the button above to analyze your sales data and customer feedback using advanced AI."
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: "#64748B"
                        wrapMode: Text.Wrap
                    }
                }

                // The result.
                Rectangle {
                    objectName: "insightsHeadline"
                    visible: insights.hasResult
                    width: parent.width
                    height: visible ? headlineColumn.implicitHeight + 28 : 0
                    radius: 14
                    border.color: "#BFD7FF"
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: "#EEF5FF" }
                        GradientStop { position: 1.0; color: "#F3EEFF" }
                    }
                    Column {
                        id: headlineColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 12
                        Text {
                            visible: text.length > 0
                            width: parent.width
                            text: insights.headline
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: "#0F172A"
                            wrapMode: Text.Wrap
                        }
                        Flow {
                            visible: insights.stats.length > 0
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: insights.stats
                                delegate: Rectangle {
                                    required property var modelData
                                    width: statColumn.implicitWidth + 24
                                    height: statColumn.implicitHeight + 16
                                    radius: 10
                                    color: "white"
                                    Column {
                                        id: statColumn
                                        x: 12
                                        y: 8
                                        Text {
                                            text: modelData.label
                                            textFormat: Text.PlainText
                                            font.pixelSize: 11
                                            font.weight: Font.Bold
                                            color: "#64748B"
                                        }
                                        Text {
                                            text: modelData.value
                                            textFormat: Text.PlainText
                                            font.pixelSize: 17
                                            font.weight: Font.Bold
                                            color: "#0F172A"
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                // 10 px below the headline box, 8 px between sections.
                Column {
                    objectName: "insightsSections"
                    visible: insights.hasResult && insights.sections.length > 0
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: insights.hasResult ? insights.sections : []
                        delegate: InsightSection {
                            required property var modelData
                            width: column.width
                            section: modelData
                        }
                    }
                }
            }
        }
    }
}
