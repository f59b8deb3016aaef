import QtQuick
import Kovra.Kit
import Kovra.Reports
import "qrc:/widgets"

// Lies over the register while the branch reports it blocked: a card that
// opens the shift and, for a register switched to from another mode, leads back there.
Item {
    id: root
    objectName: "shiftOpenOverlay"
    property var controller: null
    // "" when the register was not switched to from another mode.
    property string backLabel: ""
    signal backRequested()

    // A dialog on top takes its own Escape.
    Shortcut {
        sequence: "Escape"
        enabled: root.visible && root.backLabel.length > 0 && Overlays.count === 0
        onActivated: root.backRequested()
    }
    readonly property alias form: openForm

    PosOpenShiftFormState {
        id: openForm
        controller: root.controller
        dialog: false
    }
    function focusFirstField() { fields.focusAmount() }
    Component.onCompleted: Qt.callLater(function() { if (fields) fields.focusAmount() })
    Component.onDestruction: openForm.dispose()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }
    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, slide.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        PosSlideFade {
            id: slide
            delay: 0
            width: Math.min(440, root.width - 48)
            height: implicitHeight
            x: (root.width - width) / 2
            y: Math.max(24, (root.height - implicitHeight) / 2)
            Item {
                width: slide.width
                implicitHeight: cardBody.implicitHeight
                height: implicitHeight
                PosBox {
                    anchors.fill: parent
                    radius: 22
                    color: Theme.surface
                }
                Column {
                    id: cardBody
                    width: parent.width
                    ShiftHeaderBand {
                        width: parent.width
                        tone: "success"
                        icon: "lock_open"
                        iconColor: "#047857"
                        title: openForm.title
                        subtitle: openForm.subtitle
                    }
                    Item {
                        width: parent.width
                        height: inner.implicitHeight + 40
                        Column {
                            id: inner
                            x: 20
                            y: 20
                            width: parent.width - 40
                            spacing: 14
                            ShiftOpenFields {
                                id: fields
                                width: parent.width
                                form: openForm
                            }
                            PosPrimaryButton {
                                objectName: "shiftOverlayOpen"
                                width: parent.width
                                text: L10n.text("opsOpenShift", L10n.revision)
                                icon: "play_arrow"
                                color: "#16A34A"
                                shadow: true
                                busy: openForm.busy
                                action: function() { openForm.submit() }
                            }
                            PosDialogButton {
                                objectName: "shiftOverlayBack"
                                visible: root.backLabel.length > 0
                                width: parent.width
                                kind: "text"
                                icon: "arrow_back"
                                text: root.backLabel
                                enabled: !openForm.busy
                                onClicked: root.backRequested()
                            }
                        }
                    }
                }
            }
        }
    }
}
