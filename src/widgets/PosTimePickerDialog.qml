import QtQuick
import QtQuick.Controls
import Kovra.Kit

// The one time picker of the app (the toolkit has none): two wheels, hour
// and minute. Closes with "HH:mm", or nothing when dismissed.
PosDialogShell {
    id: root
    property int hour: 9
    property int minute: 0

    maxWidth: 380
    icon: "schedule"
    // The brand's header in both themes, like the toolkit's pickers.
    headerGradient: Theme.seededHeader(Theme.primary, Theme.dark)
    closeAction: function() { Overlays.dismissFrom(root) }

    function pad(n) { return n < 10 ? "0" + n : String(n) }
    Component.onCompleted: Qt.callLater(function() { if (hours) hours.forceActiveFocus() })
    function picked() { return pad(hours.currentIndex) + ":" + pad(minutes.currentIndex) }

    Item {
        width: parent.width
        height: 230
        Row {
            anchors.centerIn: parent
            spacing: 18
            PosTimeWheel {
                id: hours
                objectName: "hourTumbler"
                model: 24
                value: root.hour
                next: minutes
                focus: true
            }
            PosText { anchors.verticalCenter: parent.verticalCenter; text: ":"; font.pixelSize: 30; font.weight: Font.Black }
            PosTimeWheel {
                id: minutes
                objectName: "minuteTumbler"
                model: 60
                value: root.minute
                previous: hours
            }
        }
    }

    footer: PosDialogActionFooter {
        confirmLabel: L10n.text("commonDone", L10n.revision)
        onCancelled: Overlays.dismissFrom(root)
        onConfirmed: Overlays.closeFrom(root, root.picked())
    }
}
