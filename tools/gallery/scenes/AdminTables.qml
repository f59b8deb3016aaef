import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// Tables and areas: an area with four statuses, an empty area, a table without an area.
AdminShell { anchors.fill: parent; state: adminShell }
