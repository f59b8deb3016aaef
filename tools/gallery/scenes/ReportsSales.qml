import QtQuick
import "qrc:/screens/reports"

// The reports page's sales: key figures, mix, top items and categories.
PosViewReportsPage {
    controller: null
    pageState: reportsPage
}
