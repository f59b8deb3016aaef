import QtQuick
import QtQuick.Controls
import Kovra.Kit

// The one time picker of the app (the toolkit has none): two wheels, hour
// and minute, turned by touch. Closes with "HH:mm", or nothing when dismissed.
PosDialogShell {
    id: root
    property int hour: 9
    property int minute: 0

    maxWidth: 380
    icon: "schedule"
    closeAction: function() { Overlays.dismissFrom(root) }

    function pad(n) { return n < 10 ? "0" + n : String(n) }
    function picked() { return pad(hours.currentIndex) + ":" + pad(minutes.currentIndex) }

    Item {
        width: parent.width
        height: 230
        Row {
            anchors.centerIn: parent
            spacing: 18
            Tumbler {
                id: hours
                objectName: "hourTumbler"
                width: 90
                height: 220
                model: 24
                currentIndex: root.hour
                visibleItemCount: 5
                delegate: PosText {
                    required property int index
                    text: root.pad(index)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 28
                    font.weight: Font.ExtraBold
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
                }
            }
            PosText { anchors.verticalCenter: parent.verticalCenter; text: ":"; font.pixelSize: 30; font.weight: Font.Black }
            Tumbler {
                id: minutes
                objectName: "minuteTumbler"
                width: 90
                height: 220
                model: 60
                currentIndex: root.minute
                visibleItemCount: 5
                delegate: PosText {
                    required property int index
                    text: root.pad(index)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 28
                    font.weight: Font.ExtraBold
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 3
                }
            }
        }
    }

    footer: PosDialogActionFooter {
        confirmLabel: L10n.text("commonDone", L10n.revision)
        onCancelled: Overlays.dismissFrom(root)
        onConfirmed: Overlays.closeFrom(root, root.picked())
    }
}
