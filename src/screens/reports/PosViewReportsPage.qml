import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Reports
import "qrc:/widgets"

// The branch's figures for one kind of report over one date range.
Item {
    id: root
    objectName: "viewReportsPage"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    // A state made elsewhere (tests and pictures); else the page's own.
    property QtObject pageState: ownState
    readonly property color muted: Theme.dark ? "#94A3B8" : "#64748B"

    PosViewReportsPageState {
        id: ownState
        controller: root.controller
    }
    Component.onCompleted: if (pageState === ownState) Qt.callLater(function() { ownState.start() })
    Component.onDestruction: ownState.dispose()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            x: 16
            y: 12
            width: scroller.width - 32
            spacing: 0

            // Top bar: kind chips, range menu, refresh.
            // The chips go on over as many lines as they need, so every label shows whole.
            Item {
                width: parent.width
                height: Math.max(36, chips.implicitHeight)
                Flow {
                    id: chips
                    objectName: "kindChips"
                    anchors.left: parent.left
                    anchors.right: rangeButton.left
                    anchors.rightMargin: 8
                    topPadding: 2
                    bottomPadding: 2
                    spacing: 6
                    Repeater {
                        model: root.pageState.kindLabels
                        delegate: Rectangle {
                            required property int index
                            required property string modelData
                            readonly property bool selected: root.pageState.kind === index
                            objectName: "kindChip" + index
                            height: 32
                            width: Math.min(chipText.implicitWidth + 24, chips.width)
                            radius: 16
                            color: selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                            border.color: selected ? Theme.alpha(Theme.primary, 0.35) : Theme.border
                            PosText {
                                id: chipText
                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, parent.width - 24)
                                elide: Text.ElideRight
                                text: modelData
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                color: parent.selected ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: root.pageState.selectKind(index)
                            }
                        }
                    }
                }
                Rectangle {
                    id: rangeButton
                    objectName: "rangeButton"
                    anchors.right: refreshButton.left
                    anchors.rightMargin: 4
                    y: 2
                    height: 32
                    width: rangeRow.implicitWidth + 20
                    radius: 10
                    color: Theme.surfaceMuted
                    border.color: Theme.border
                    Row {
                        id: rangeRow
                        anchors.centerIn: parent
                        spacing: 2
                        PosText {
                            objectName: "rangeLabel"
                            text: root.pageState.rangeLabel
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PosIcon {
                            name: "arrow_drop_down"
                            width: 18
                            height: 18
                            color: Theme.inkMuted
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    PosToolTip { text: "Date range"; visible: rangeMouse.containsMouse }
                    MouseArea {
                        id: rangeMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: rangeMenu.popup(rangeButton, 0, rangeButton.height)
                    }
                    Menu {
                        id: rangeMenu
                        MenuItem { text: "Today"; onTriggered: root.pageState.applyPreset("today") }
                        MenuItem { text: "Yesterday"; onTriggered: root.pageState.applyPreset("yesterday") }
                        MenuItem { text: "Last 7 days"; onTriggered: root.pageState.applyPreset("last7") }
                        MenuItem { text: "This month"; onTriggered: root.pageState.applyPreset("month") }
                        MenuItem { text: "Custom dates"; onTriggered: picker.openFor(root.pageState.fromDate, root.pageState.toDate, root.pageState.today) }
                    }
                }
                PosIconButton {
                    id: refreshButton
                    objectName: "reportsRefresh"
                    anchors.right: parent.right
                    anchors.verticalCenter: rangeButton.verticalCenter
                    icon: "refresh"
                    color: Theme.inkMuted
                    tooltip: "Refresh"
                    enabled: !root.pageState.loading
                    opacity: enabled ? 1 : 0.4
                    onClicked: root.pageState.refresh()
                }
            }
            Item {
                width: parent.width
                height: 2
                ProgressBar {
                    objectName: "reportsProgress"
                    anchors.fill: parent
                    visible: root.pageState.loading
                    indeterminate: true
                }
            }
            PosText {
                objectName: "reportsError"
                visible: text.length > 0
                width: parent.width
                topPadding: 6
                text: root.pageState.errorText
                color: "#EF4444"
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 12 }

            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    objectName: "reportSections"
                    model: root.pageState.sectionRows
                    delegate: Loader {
                        required property string type
                        required property var part
                        width: content.width
                        sourceComponent: type === "kpis" ? kpisPart
                                       : type === "trend" ? trendPart
                                       : type === "status" ? statusPart
                                       : type === "mix" ? mixPart
                                       : type === "slices" ? slicesPart
                                       : type === "rows" ? rowsPart
                                       : type === "insights" ? insightsPart : textPart
                    }
                }
            }
        }
    }

    ReportDateRangePicker {
        id: picker
        onChosen: (from, to) => root.pageState.applyCustom(from, to)
    }

    Component {
        id: textPart
        Column {
            // The gap stands only above "Loading report…".
            Item { width: 1; height: parent.parent.part.gap ? 24 : 0 }
            PosText { objectName: "reportsSectionText"; text: parent.parent.part.text; color: root.muted }
        }
    }
    Component {
        id: kpisPart
        Flow {
            spacing: 8
            Repeater {
                model: parent.parent.part.tiles
                delegate: Rectangle {
                    required property var modelData
                    objectName: "kpi_" + modelData.key
                    width: 150
                    height: 68
                    radius: 14
                    color: Theme.dark ? "#111827" : "white"
                    border.color: Theme.dark ? "#334155" : "#E2E8F0"
                    Column {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24
                        spacing: 2
                        PosText { text: modelData.label; font.pixelSize: 12; color: root.muted; elide: Text.ElideRight; width: parent.width }
                        PosText { objectName: "kpiValue"; text: modelData.value; font.pixelSize: 19; font.weight: Font.Bold; elide: Text.ElideRight; width: parent.width }
                    }
                }
            }
        }
    }
    Component {
        id: trendPart
        ReportCard {
            id: trendCard
            readonly property var part: parent.part
            title: part.title
            ReportTrendLine { width: parent.width; height: 180; days: trendCard.part.days }
        }
    }
    Component {
        id: statusPart
        PosStatusChartCard {
            statuses: parent.part.statuses
            loading: parent.part.loading
        }
    }
    Component {
        id: mixPart
        ReportCard {
            id: mixCard
            readonly property var part: parent.part
            title: "Mix"
            // The slices sit 12 px under the tabs.
            Column {
                width: parent.width
                spacing: 12
                Row {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: ["Channels", "Order types", "Payments"]
                        delegate: Rectangle {
                            required property int index
                            required property string modelData
                            readonly property bool selected: mixCard.part.tab === index
                            objectName: "mixTab" + index
                            width: (parent.width - 12) / 3
                            height: 34
                            radius: 10
                            color: selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                            border.color: selected ? Theme.primary : Theme.border
                            PosText {
                                anchors.centerIn: parent
                                text: modelData
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                color: parent.selected ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted
                            }
                            MouseArea { anchors.fill: parent; onClicked: root.pageState.mixTab = index }
                        }
                    }
                }
                ReportSliceBody { width: parent.width; body: mixCard.part }
            }
        }
    }
    Component {
        id: slicesPart
        ReportCard {
            id: sliceCard
            readonly property var part: parent.part
            title: part.title
            ReportSliceBody { width: parent.width; body: sliceCard.part }
        }
    }
    Component {
        id: rowsPart
        ReportCard {
            id: rowsCard
            readonly property var part: parent.part
            title: part.title
            PosText {
                visible: rowsCard.part.rows.length === 0
                text: rowsCard.part.empty
                color: root.muted
            }
            Repeater {
                model: rowsCard.part.rows
                delegate: Item {
                    required property var modelData
                    width: rowsCard.width - 32
                    height: 40
                    Column {
                        width: parent.width - amount.implicitWidth - 12
                        anchors.verticalCenter: parent.verticalCenter
                        PosText { width: parent.width; text: modelData.title; elide: Text.ElideRight; maximumLineCount: 1; font.weight: Font.DemiBold }
                        PosText { width: parent.width; text: modelData.subtitle; font.pixelSize: 12; color: root.muted; elide: Text.ElideRight }
                    }
                    PosText {
                        id: amount
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.amount
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
    Component {
        id: insightsPart
        PosSalesInsightsCard { controller: root.controller }
    }
}
