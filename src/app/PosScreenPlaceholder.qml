import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Stands for a screen whose subsystem is not part of this build: it names
// the screen and the phase, and offers nothing to press.
Rectangle {
    id: root
    objectName: "screenPlaceholder"
    property string screenName: ""
    property string phaseName: ""
    color: Theme.canvas

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 460)
        spacing: 10

        PosIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "info_outline"
            color: Theme.inkFaint
            width: 40
            height: 40
        }
        PosText {
            objectName: "placeholderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.screenName
            font.pixelSize: 22
            font.weight: 800
        }
        PosText {
            objectName: "placeholderPhase"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: L10n.posText("shellPhaseLabel", "Phase: {phase}", L10n.revision, { "phase": root.phaseName })
            color: Theme.inkMuted
        }
        PosText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.posText("shellScreenNotInBuild", "This screen is not part of this build yet.", L10n.revision)
            color: Theme.inkFaint
        }
    }
}
