import QtQuick
import "qrc:/screens/printer_setup"

// Printer setup as the dialog over a wide window whose network print queue holds the jobs (PrinterSetupQueueHeld).
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    PrinterSetupScreen { anchors.fill: parent; state: printingScene }
}
