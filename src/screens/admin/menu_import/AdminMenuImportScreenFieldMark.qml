import QtQuick

// The red line under a review field that stops saving.
Rectangle {
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 6
    width: parent.width
    height: 2
}
