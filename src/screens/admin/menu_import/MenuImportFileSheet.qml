import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Camera, a picture, or a file: answers "camera", "photo" or "pdf".
Rectangle {
    id: root
    objectName: "menuImportFileSheet"
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 32
    radius: 24
    color: Theme.dark ? "#111827" : "#FFFFFF"
    readonly property bool handheldOs: Qt.platform.os === "android" || Qt.platform.os === "ios"
    // Rounded at the top only: the sheet stands on the window's bottom edge.
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }

    Column {
        id: column
        x: 16
        y: 12
        width: parent.width - 32
        spacing: 10
        Rectangle { width: 36; height: 4; radius: 2; color: Theme.border; anchors.horizontalCenter: parent.horizontalCenter }
        Row {
            spacing: 10
            PosIconButton {
                objectName: "fileSheetBack"
                icon: "arrow_back"
                tooltip: "Back"
                onClicked: Overlays.dismissFrom(root)
            }
            Column {
                PosText { text: "Add a photo or PDF"; font.pixelSize: 18; font.weight: Font.ExtraBold }
                PosText { text: root.handheldOs ? "The phone will ask for camera or photo access if it needs it."
                                                : "Photograph the menu with a webcam, or choose a file from this computer."
                          color: Theme.inkMuted; font.pixelSize: 13 }
            }
        }
        Repeater {
            model: [
                { key: "camera", icon: "photo_camera", color: Theme.primary, title: "Camera", line: "Photograph the menu" },
                { key: "photo", icon: "image", color: "#1D4ED8", title: "Photo", line: root.handheldOs ? "Choose a picture already on this phone" : "Choose a picture already on this computer" },
                { key: "pdf", icon: "picture_as_pdf", color: "#B91C1C", title: "PDF", line: "Choose a PDF of the menu" }
            ]
            delegate: Rectangle {
                required property var modelData
                objectName: "fileChoice_" + modelData.key
                width: column.width
                height: 68
                radius: 16
                color: Theme.dark ? "#1F2937" : "#F8FAFC"
                Rectangle {
                    id: mark
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44; height: 44; radius: 12
                    color: Qt.rgba(Qt.color(modelData.color).r, Qt.color(modelData.color).g, Qt.color(modelData.color).b, 0.12)
                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: modelData.icon; color: modelData.color }
                }
                Column {
                    anchors.left: mark.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: modelData.title; font.pixelSize: 15; font.bold: true }
                    PosText { text: modelData.line; color: Theme.inkMuted; font.pixelSize: 13 }
                }
                PosIcon { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "chevron_right"; color: Theme.inkMuted }
                MouseArea { anchors.fill: parent; onClicked: Overlays.closeFrom(root, modelData.key) }
            }
        }
    }
}
