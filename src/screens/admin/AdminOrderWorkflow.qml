import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The order's place on its status path and the moves it allows, or the
// closing banner. flow: AdminOrderDetailState.workflow.
Item {
    id: root
    property var flow: ({ kind: "progress", steps: [] })
    property bool busy: false
    property bool compact: false
    property color accent: Theme.primary
    signal move(string target)
    signal cancelRequested()
    signal reopenRequested()

    readonly property bool banner: flow.kind !== "progress"
    readonly property color tone: flow.kind === "abandoned" ? "#E11D48"
                                  : flow.kind === "cancelled" ? "#DC2626" : "#0D9488"
    implicitHeight: banner ? bannerBox.height : progress.height

    // The closing banner.
    Rectangle {
        id: bannerBox
        objectName: "workflowBanner"
        visible: root.banner
        width: parent.width
        height: bannerColumn.implicitHeight + 28
        radius: 14
        color: Theme.softBackground(root.tone, Theme.dark)
        border.width: 1
        border.color: Theme.alpha(Theme.softForeground(root.tone, Theme.dark), 0.28)
        PosIcon {
            x: 14
            y: 14
            width: 24
            height: 24
            name: root.flow.kind === "delivered" ? "check_circle" : "highlight_off"
            color: Theme.softForeground(root.tone, Theme.dark)
        }
        Column {
            id: bannerColumn
            x: 48
            y: 14
            width: parent.width - 62
            spacing: 4
            PosText {
                objectName: "bannerTitle"
                width: parent.width
                text: root.flow.title || ""
                color: Theme.softForeground(root.tone, Theme.dark)
                font.pixelSize: 15
                font.weight: Font.ExtraBold
            }
            PosText {
                objectName: "bannerMessage"
                width: parent.width
                text: root.flow.message || ""
                color: Theme.alpha(Theme.softForeground(root.tone, Theme.dark), 0.85)
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            PosText {
                visible: text.length > 0
                width: parent.width
                text: root.flow.detail || ""
                color: Theme.softForeground(root.tone, Theme.dark)
                font.pixelSize: 13
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            PosText {
                visible: text.length > 0
                width: parent.width
                text: root.flow.note || ""
                color: Theme.alpha(Theme.softForeground(root.tone, Theme.dark), 0.75)
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: root.flow.showReopen ? 6 : 0 }
            Rectangle {
                objectName: "reopenButton"
                visible: !!root.flow.showReopen
                width: parent.width
                height: visible ? 40 : 0
                radius: 10
                color: "#FFFBEB"
                border.width: 1
                border.color: "#FBBF24"
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    PosIcon { width: 18; height: 18; name: "undo"; color: "#B45309"; anchors.verticalCenter: parent.verticalCenter }
                    PosText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.text("adminReopenOrder", L10n.revision)
                        color: "#B45309"
                        font.weight: Font.Bold
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.reopenRequested()
                }
            }
        }
    }

    // The stepper and the moves.
    Rectangle {
        id: progress
        visible: !root.banner
        width: parent.width
        height: progressColumn.implicitHeight
        radius: 14
        color: Theme.surface
        border.width: 1
        border.color: Theme.alpha(root.accent, 0.22)
        clip: true
        Column {
            id: progressColumn
            width: parent.width
            Rectangle {
                width: parent.width
                height: 40
                radius: 14
                color: Theme.alpha(root.accent, 0.06)
                Row {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    PosIcon { width: 18; height: 18; name: "format_list_numbered"; color: root.accent; anchors.verticalCenter: parent.verticalCenter }
                    PosText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.text("adminOrderProgressTitle", L10n.revision)
                        font.weight: Font.Bold
                    }
                }
            }
            Item {
                id: stepper
                objectName: "workflowStepper"
                width: parent.width
                height: (root.compact ? 24 : 28) + 6 + 30 + 24
                readonly property real stepWidth: root.compact ? 52 : 64
                readonly property int count: (root.flow.steps || []).length
                readonly property real gap: count > 1 ? (width - 28 - count * stepWidth) / (count - 1) : 0
                readonly property real circle: root.compact ? 24 : 28
                function centre(i) { return 14 + i * (stepWidth + gap) + stepWidth / 2 }
                // Connectors between the circles, green up to the current step.
                Repeater {
                    model: root.flow.steps || []
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        visible: index > 0
                        x: stepper.centre(index - 1) + stepper.circle / 2
                        y: 12 + (root.compact ? 11 : 13)
                        width: Math.max(0, stepper.centre(index) - stepper.centre(index - 1) - stepper.circle)
                        height: 2
                        color: index <= root.flow.index ? "#34D399" : Theme.border
                    }
                }
                Repeater {
                    model: root.flow.steps || []
                    delegate: Item {
                        id: step
                        required property var modelData
                        required property int index
                        readonly property real circle: root.compact ? 24 : 28
                        readonly property color tint: modelData.done ? "#059669" : modelData.current ? root.accent : Theme.inkFaint
                        x: 14 + index * (stepper.stepWidth + stepper.gap)
                        y: 12
                        width: stepper.stepWidth
                        height: parent.height - 12
                        PosShadow {
                            objectName: "currentStepGlow"
                            visible: step.modelData.current
                            x: (parent.width - step.circle) / 2 - spread
                            y: -spread
                            width: step.circle + 2 * spread
                            height: step.circle + 2 * spread
                            radius: step.circle / 2
                            shadows: [{ "dx": 0, "dy": 0, "blur": 12, "color": Theme.alpha(root.accent, 0.45) }]
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: step.circle
                            height: step.circle
                            radius: width / 2
                            color: step.modelData.done || step.modelData.current ? step.tint : Theme.surface
                            border.width: 2
                            border.color: step.tint
                            PosIcon {
                                visible: step.modelData.done
                                anchors.centerIn: parent
                                width: root.compact ? 14 : 16
                                height: width
                                name: "check"
                                color: "white"
                            }
                            Rectangle {
                                visible: !step.modelData.done
                                anchors.centerIn: parent
                                width: root.compact ? 8 : 10
                                height: width
                                radius: width / 2
                                color: step.modelData.current ? "white" : "transparent"
                                border.width: step.modelData.current ? 0 : 2
                                border.color: step.tint
                            }
                        }
                        PosText {
                            y: step.circle + 6
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: step.modelData.label
                            font.pixelSize: root.compact ? 10 : 11
                            font.weight: step.modelData.done || step.modelData.current ? Font.Bold : Font.Normal
                            color: step.modelData.current ? Theme.inkFor(root.accent, Theme.dark) : step.modelData.done ? Theme.inkFor("#047857", Theme.dark) : Theme.inkMuted
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            Column {
                visible: (root.flow.forwardTarget || "").length > 0
                x: 14
                width: parent.width - 28
                spacing: 8
                Rectangle { width: parent.width; height: 1; color: Theme.border }
                PosText {
                    text: L10n.text("adminStatusNextPrompt", L10n.revision)
                    color: Theme.inkMuted
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                PosDialogButton {
                    objectName: "forwardButton"
                    width: parent.width
                    text: root.flow.forwardLabel || ""
                    fill: root.accent
                    enabled: !root.busy
                    onClicked: root.move(root.flow.forwardTarget)
                }
            }
            Row {
                visible: !!root.flow.showCancel
                x: 6
                height: visible ? 44 : 0
                spacing: 4
                PosTextAction {
                    objectName: "backwardButton"
                    visible: (root.flow.backwardTarget || "").length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.flow.backwardLabel || ""
                    icon: "undo"
                    enabled: !root.busy
                    onClicked: root.move(root.flow.backwardTarget)
                }
                PosTextAction {
                    objectName: "cancelOrderButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.text("adminCancelOrder", L10n.revision)
                    color: Theme.inkFor("#DC2626", Theme.dark)
                    enabled: !root.busy
                    onClicked: root.cancelRequested()
                }
            }
            Item { width: 1; height: 8 }
        }
    }
}
