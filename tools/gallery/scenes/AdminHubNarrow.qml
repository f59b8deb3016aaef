import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The back-office hub of a manager, one column on a narrow window.
AdminShell { anchors.fill: parent; state: adminShell }
