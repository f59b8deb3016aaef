import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// Hours & availability outside the weekly hours, with the next opening.
AdminOpeningHoursScreen { anchors.fill: parent; state: adminHours }
