import QtQuick
import "qrc:/screens/admin"

// The computer's file dialog over the back office, its first row highlighted.
Item {
    anchors.fill: parent
    // The dialog finds its window when it is made: make it once there is one.
    Loader {
        active: parent.Window.window !== null
        sourceComponent: AdminFileDialog {
            title: "Choose a menu file"
            nameFilters: ["Menu files (*.csv *.xlsx *.pdf *.jpg)", "All files (*)"]
            folder: galleryFiles
        }
    }
}
