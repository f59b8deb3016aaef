import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// Menu time slots: live, weekday, overnight and inactive cards.
AdminTimeSlotsScreen { anchors.fill: parent; state: adminSlots }
