import QtQuick
import "qrc:/screens/reports"

// The reports page's overview: key figures, trend, statuses, mix and insights.
PosViewReportsPage {
    controller: null
    pageState: reportsPage
}
