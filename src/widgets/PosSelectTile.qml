import QtQuick
import QtQuick.Layouts
import Kovra.Kit

// A selectable row: leading view, title and subtitle, and a trailing check or
// chevron. A disabled tile looks the same but ignores taps.
Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property Component leading: null
    property bool selected: false
    // "check" or "chevron"
    property string trailing: "check"

    signal tapped()

    readonly property color softBackground: Theme.softBackground(Theme.primary, Theme.dark)
    readonly property color softForeground: Theme.softForeground(Theme.primary, Theme.dark)

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 28

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 16
        opacity: root.selected ? 1 : 0
        visible: opacity > 0
        shadows: Theme.cardShadows(Theme.primary)
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }

    PosBox {
        anchors.fill: parent
        radius: 16
        color: root.selected ? root.softBackground : Theme.surface
        borderColor: root.selected ? Theme.alpha(Theme.primary, 0.45) : Theme.border
        borderWidth: root.selected ? 1.5 : 1
        Behavior on color { ColorAnimation { duration: 160 } }
        Behavior on borderColor { ColorAnimation { duration: 160 } }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        Loader {
            sourceComponent: root.leading
            active: root.leading !== null
            visible: active
            Layout.alignment: Qt.AlignVCenter
        }

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            PosText {
                text: root.title
                font.pixelSize: 15
                font.weight: 700
                color: root.selected ? root.softForeground : Theme.ink
                elide: Text.ElideRight
                Layout.fillWidth: true
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            PosText {
                visible: root.subtitle.length > 0
                text: root.subtitle
                font.pixelSize: 12
                font.weight: 500
                color: root.selected ? Theme.alpha(root.softForeground, 0.85) : Theme.inkMuted
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        PosIcon {
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignVCenter
            name: root.trailing === "chevron" ? "chevron_right"
                                              : (root.selected ? "check_circle" : "circle_outline")
            color: root.trailing === "chevron" || root.selected ? Theme.primary : Theme.inkMuted
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
