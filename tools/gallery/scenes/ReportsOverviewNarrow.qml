import QtQuick
import "qrc:/screens/reports"

// The reports page on a narrow panel: the kind chips go on to a second line.
PosViewReportsPage {
    controller: null
    pageState: reportsPage
}
