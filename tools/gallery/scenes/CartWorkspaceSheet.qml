import QtQuick
import "qrc:/screens/register/workspace"

// The waiter workspace's ticket sheet on a phone, with the register sheet's header.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosWorkspaceTicketSheet { anchors.fill: parent }
}
