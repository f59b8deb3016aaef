import QtQuick
import Kovra.Kit

// The application's own mark: the logo tile and, unless `tileOnly`, the
// "KOVRA POS" word beside it. The sign-in frames show it where no
// restaurant logo is known.
Row {
    id: root
    objectName: "appMark"

    // Set by PosAuthScaffold for its platform logo slot.
    property var branding
    property string serverUrl
    property real logoHeight
    property real maxWidth

    property real markSize: 56
    property bool tileOnly: false
    property color wordColor: Theme.ink

    spacing: 12

    Image {
        objectName: "appMarkImage"
        width: root.markSize
        height: root.markSize
        source: "qrc:/assets/images/app_logo.svg"
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    PosText {
        visible: !root.tileOnly
        anchors.verticalCenter: parent.verticalCenter
        text: "KOVRA POS"
        color: root.wordColor
        font.pixelSize: 22
        font.weight: 900
    }
}
