import QtQuick

// The drag handle drawn at the top of a bottom sheet.
Item {
    implicitWidth: 44
    implicitHeight: 21
    Rectangle {
        width: 44
        height: 5
        radius: 2.5
        y: 10
        anchors.horizontalCenter: parent.horizontalCenter
        color: Theme.alpha(Theme.inkFaint, 0.55)
    }
}
