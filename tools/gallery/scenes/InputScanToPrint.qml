import QtQuick
import "qrc:/widgets"

// The scan-to-print dialog as the Scan chip opens it, with "ORD-" typed in.
Item {
    Component.onCompleted: Overlays.showDialog("qrc:/widgets/PosScanToPrintDialog.qml", {})
}
