import QtQuick
import "qrc:/widgets"

PosDialogShell {
    anchors.fill: parent
    fullScreen: true
    title: "Split bill"
    subtitle: "Divide the ticket between guests"
    icon: "payments"
    closeAction: function() {}

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: 4
            PosSelectTile {
                required property int index
                width: parent.width
                title: "Guest " + (index + 1)
                subtitle: "$12.05"
                selected: index === 1
            }
        }
    }

    footer: PosDialogActionFooter { confirmLabel: "Split" }
}
