import QtQuick
import "qrc:/screens/printer_setup"

// Printer setup as a page of its own on a narrow window (PrinterSetupPageBluetoothScanning).
PrinterSetupScreen { anchors.fill: parent; state: printingScene }
