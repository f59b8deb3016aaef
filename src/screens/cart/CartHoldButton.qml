import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Hold: warm orange while enabled, grey otherwise; label and F2 badge as room allows.
Rectangle {
    id: root
    property bool enabledState: false
    property bool hints: false
    signal clicked()
    objectName: "holdButton"
    height: 52
    radius: 16
    color: enabledState ? (Theme.dark ? "#3B2412" : "#FFEDD5") : Theme.surfaceMuted
    border.color: enabledState ? "#FDBA74" : Theme.border
    readonly property color ink: enabledState ? (Theme.dark ? "#FDBA74" : "#C2410C") : Theme.inkFaint
    Row {
        anchors.centerIn: parent
        spacing: 6
        scale: Math.min(1, (root.width - 8) / Math.max(1, implicitWidth))
        PosIcon { width: 18; height: 18; name: "pause"; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
        PosText { visible: root.width >= 72; text: L10n.text("cartHold", L10n.revision); font.weight: Font.Bold; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            visible: root.hints && root.width >= 108
            width: 26
            height: 18
            radius: 5
            color: Theme.alpha(root.ink, 0.15)
            anchors.verticalCenter: parent.verticalCenter
            PosText { anchors.centerIn: parent; text: "F2"; font.pixelSize: 10; font.weight: Font.Bold
                      color: Theme.readableOn(root.ink, Qt.tint(root.color, parent.color)) }
        }
    }
    MouseArea { anchors.fill: parent; enabled: root.enabledState; onClicked: root.clicked() }
}
