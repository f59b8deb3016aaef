import QtQuick
import "qrc:/screens/printer_setup"

// Printer setup refusing a port typed with a letter; the saved printer stays (PrinterSetupLanPortRefused).
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    PrinterSetupScreen { anchors.fill: parent; state: printingScene }
}
