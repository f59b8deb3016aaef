import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The back-office hub of a manager, two columns wide.
AdminShell { anchors.fill: parent; state: adminShell }
