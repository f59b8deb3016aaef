import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl
import Kovra.Kit

// One row of the file dialog (Qt Quick Dialogs), in the theme's inks: the
// toolkit's own row writes the size and date in Material's hint grey, which
// falls under 4.5:1 in both themes. Installed by installPosQml.
DialogsQuickImpl.FileDialogDelegate {
    id: row
    required property int index
    required property string fileName
    required property url fileUrl
    required property int fileSize
    required property date fileModified
    required property bool fileIsDir
    required property int fileDetailRowWidth

    file: fileUrl
    padding: 16
    verticalPadding: 8
    spacing: 16
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
    icon.width: 16
    icon.height: 16
    icon.color: Theme.ink
    icon.source: "qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/images/"
                 + (fileIsDir ? "folder" : "file") + "-icon-square.png"

    contentItem: Column {
        Row {
            spacing: row.spacing
            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                width: row.icon.width
                height: row.icon.height
                sourceSize: Qt.size(row.icon.width, row.icon.height)
                source: row.icon.source
                color: row.icon.color
            }
            Text {
                text: row.fileName
                textFormat: Text.PlainText
                color: Theme.ink
                font: row.font
            }
        }
        Item {
            x: row.icon.width + row.spacing
            width: Math.max(0, row.fileDetailRowWidth - x - row.leftPadding)
            implicitHeight: sizeText.implicitHeight
            Text {
                id: sizeText
                text: row.locale.formattedDataSize(row.fileSize)
                textFormat: Text.PlainText
                color: Theme.inkMuted
                font.pixelSize: 12
            }
            Text {
                anchors.right: parent.right
                text: Qt.formatDateTime(row.fileModified)
                textFormat: Text.PlainText
                color: Theme.inkMuted
                font.pixelSize: 12
            }
        }
    }

    background: Rectangle {
        color: row.highlighted ? Theme.softBackground(Theme.primary, Theme.dark)
                               : row.down || row.hovered ? Theme.surfaceMuted : "transparent"
    }
}
