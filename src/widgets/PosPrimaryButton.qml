import QtQuick
import QtQuick.Layouts
import Kovra.Kit

// The call-to-action button. Enabled when it has an action and is not busy;
// disabled it turns flat grey and ignores taps.
Item {
    id: root

    property string text: ""
    property var action: null
    property string icon: ""
    property bool busy: false
    // Busy, the label stays and a small spinner takes the icon's place (a
    // label that says what runs, such as "Saving setup").
    property bool busyKeepsLabel: false
    property bool expand: false
    property color color: Theme.primary
    property var gradient: null
    property bool shadow: false
    property string badge: ""

    readonly property bool active: typeof action === "function" && !busy
    readonly property var sizing: Kit.primaryButton(width, badge.length > 0)

    implicitHeight: 50
    // From the label's full width, not from what the current width shows: a
    // button sized by its content would otherwise settle on the icon alone.
    implicitWidth: text.length > 0 ? Math.max(50, Math.ceil(naturalLabel.advanceWidth) + 40 + 2 * 18)
                                   : Math.max(50, contentRow.implicitWidth + 2 * 18)
    Layout.fillWidth: expand
    activeFocusOnTab: active

    TextMetrics {
        id: naturalLabel
        text: root.text
        font.family: label.font.family
        font.pixelSize: 15
        font.weight: 700
        font.letterSpacing: 0.1
    }

    PosShadow {
        visible: root.active && root.shadow
        anchors.fill: parent
        anchors.margins: -spread
        radius: 16
        shadows: Theme.buttonShadows(root.color)
    }

    PosBox {
        anchors.fill: parent
        radius: 16
        color: Theme.buttonDisabled
        gradient: root.active ? (root.gradient ? root.gradient : Theme.cta(root.color)) : Theme.flat(Theme.buttonDisabled)
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "white"
        opacity: mouse.pressed ? 0.14 : (mouse.containsMouse || root.activeFocus ? 0.06 : 0)
        visible: root.active
    }

    PosSpinner {
        anchors.centerIn: parent
        visible: root.busy && !root.busyKeepsLabel
        color: "white"
    }

    Item {
        id: contentBox
        visible: !root.busy || root.busyKeepsLabel
        anchors.fill: parent
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        anchors.leftMargin: root.sizing.padding
        anchors.rightMargin: root.sizing.padding

        Row {
            id: contentRow
            anchors.centerIn: parent
            spacing: 0
            // Scaled down, never up, so that the row always fits.
            scale: Math.min(1, contentBox.width / Math.max(1, implicitWidth),
                            contentBox.height / Math.max(1, implicitHeight))

            PosSpinner {
                objectName: "labelSpinner"
                visible: root.busy && root.busyKeepsLabel
                width: root.sizing.iconSize
                height: width
                anchors.verticalCenter: parent.verticalCenter
            }
            PosIcon {
                visible: root.icon.length > 0 && !(root.busy && root.busyKeepsLabel)
                name: root.icon
                color: "white"
                width: root.sizing.iconSize
                height: width
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                visible: (root.icon.length > 0 || (root.busy && root.busyKeepsLabel)) && label.visible
                width: root.sizing.gap
                height: 1
            }
            PosText {
                id: label
                visible: root.sizing.showLabel && root.text.length > 0
                text: root.text
                color: "white"
                font.pixelSize: Math.floor(root.sizing.labelSize)
                font.weight: 700
                font.letterSpacing: 0.1
                maximumLineCount: 1
                elide: Text.ElideRight
                width: Math.min(implicitWidth, Math.max(0, contentBox.width - 40))
                anchors.verticalCenter: parent.verticalCenter
            }
            Item {
                visible: badgeBox.visible
                width: 6
                height: 1
            }
            Rectangle {
                id: badgeBox
                visible: root.sizing.showBadge
                radius: 5
                color: Qt.rgba(0, 0, 0, 0.18)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.28)
                width: badgeText.implicitWidth + 10
                height: badgeText.implicitHeight + 4
                anchors.verticalCenter: parent.verticalCenter
                PosText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.badge
                    color: "white"
                    font.pixelSize: 10
                    font.weight: 800
                    font.letterSpacing: 0.2
                    lineHeight: 1.1
                }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.active
        hoverEnabled: true
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.action()
    }

    Keys.onReturnPressed: if (active) action()
    Keys.onSpacePressed: if (active) action()
}
