import QtQuick
import "qrc:/screens/reports"

// The handheld Reports tab in its print mode.
PosMobileReportsPage {
    controller: null
    initialMode: "print"
}
