import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Closing the open shift against the expected cash.
ShiftDialogFrame {
    id: root
    objectName: "closeShiftDialog"
    property QtObject state: null
    readonly property color rose: "#E11D48"
    maxWidth: 460
    heightShare: 0.92

    Connections {
        target: root.state
        function onClosed() { Overlays.closeFrom(root, true) }
        function onSummaryLoaded() {
            Qt.callLater(function() {
                if (counted) {
                    counted.forceActiveFocus()
                    counted.selectAll()
                }
            })
        }
    }

    header: ShiftHeaderBand {
        tone: "danger"
        icon: "stop_circle"
        iconColor: "#BE123C"
        title: L10n.text("shiftCloseTitle", L10n.revision)
        subtitle: L10n.text("shiftCloseSubtitle", L10n.revision)
    }

    // Loading.
    Column {
        visible: !!root.state && root.state.loading
        width: parent ? parent.width : 0
        spacing: 12
        topPadding: 24
        bottomPadding: 24
        PosSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 28
            height: 28
            color: root.rose
        }
        PosText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.text("shiftSummaryLoading", L10n.revision)
            color: Theme.inkMuted
        }
    }

    // Failed load.
    Rectangle {
        objectName: "shiftSummaryError"
        readonly property var tone: Theme.statusColors("pending")
        visible: !!root.state && !root.state.loading && !root.state.hasSummary
        width: parent ? parent.width : 0
        height: visible ? errorColumn.implicitHeight + 32 : 0
        radius: 14
        color: tone.bg
        Column {
            id: errorColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            PosIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "warning"
                width: 26
                height: 26
                color: parent.parent.tone.fg
            }
            PosText {
                objectName: "shiftSummaryErrorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: root.state ? root.state.errorText : ""
                color: parent.parent.tone.fg
                wrapMode: Text.Wrap
            }
            PosDialogButton {
                objectName: "shiftTryAgain"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "outlined"
                icon: "refresh"
                text: L10n.text("commonTryAgain", L10n.revision)
                onClicked: root.state.load()
            }
        }
    }

    // Close found the figures moved: the card holds the new ones and says so.
    Rectangle {
        id: movedNotice
        objectName: "shiftFiguresMoved"
        readonly property var tone: Theme.statusColors("pending")
        visible: !!root.state && root.state.figuresMovedText.length > 0
        width: parent ? parent.width : 0
        height: visible ? movedText.implicitHeight + 24 : 0
        radius: 12
        color: tone.bg
        border.color: Theme.alpha(tone.fg, 0.28)
        onVisibleChanged: if (visible) Qt.callLater(root.reveal, movedNotice)
        PosIcon {
            x: 12
            y: 12
            width: 20
            height: 20
            name: "warning"
            color: parent.tone.fg
        }
        PosText {
            id: movedText
            objectName: "shiftFiguresMovedText"
            x: 42
            y: 12
            width: parent.width - 54
            text: root.state ? root.state.figuresMovedText : ""
            color: parent.tone.fg
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
    }

    // The summary and the count.
    ShiftSummaryCard {
        visible: !!root.state && root.state.hasSummary
        width: parent ? parent.width : 0
        dialog: root.state
    }
    PosText {
        visible: !!root.state && root.state.hasSummary
        text: L10n.text("shiftCashCounted", L10n.revision)
        font.pixelSize: 13
        font.weight: Font.Bold
        color: Theme.inkMuted
    }
    TextField {
        id: counted
        objectName: "shiftCounted"
        visible: !!root.state && root.state.hasSummary
        width: parent ? parent.width : 0
        text: root.state ? root.state.countedText : ""
        enabled: !!root.state && !root.state.busy
        placeholderText: "0.00"
        font.pixelSize: 26
        font.weight: Font.Bold
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        leftPadding: countedPrefix.implicitWidth + 20
        onTextEdited: {
            root.state.countedText = text
            // A refused edit leaves the count as it was: show that again, still bound.
            if (text !== root.state.countedText)
                text = Qt.binding(function() { return root.state ? root.state.countedText : "" })
        }
        onAccepted: root.state.submit()
        PosText {
            id: countedPrefix
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.state ? root.state.currency : ""
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.inkFor(root.rose, Theme.dark)
        }
    }
    PosFieldNote {
        id: countedNote
        objectName: "shiftCountedNote"
        width: parent ? parent.width : 0
        text: root.state ? root.state.countedNote : ""
        // Why Close is off: in view at once, also on a short window.
        onHeightChanged: Qt.callLater(root.reveal, countedNote)
        onYChanged: Qt.callLater(root.reveal, countedNote)
    }
    PosText {
        visible: !!root.state && root.state.hasSummary
        text: L10n.text("shiftNotes", L10n.revision)
        font.pixelSize: 13
        font.weight: Font.Bold
        color: Theme.inkMuted
    }
    ShiftNotesField {
        objectName: "shiftCloseNotes"
        visible: !!root.state && root.state.hasSummary
        width: parent ? parent.width : 0
        Component.onCompleted: text = root.state ? root.state.notesText : ""
        enabled: !!root.state && !root.state.busy
        placeholderText: L10n.text("shiftCloseNotesHint", L10n.revision)
        onEdited: (t) => root.state.notesText = t
    }

    footer: ShiftFooterButtons {
        actionText: L10n.text("opsCloseShift", L10n.revision)
        busyText: L10n.text("shiftClosing", L10n.revision)
        actionIcon: "stop_circle"
        fill: root.rose
        disabledAlpha: 0.45
        busy: root.state ? root.state.busy : false
        actionEnabled: root.state ? root.state.canClose : false
        onCancelled: Overlays.closeFrom(root, false)
        onActivated: root.state.submit()
    }
}
