import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.RegisterControls
import "qrc:/widgets"

// The settings page: the More menu's entries by category, then Sign out.
// Every tap comes out as actionTapped(key); the host dispatches it.
Rectangle {
    id: root
    objectName: "mobileSettingsPage"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    // Optional: a close button in the page's header calls it.
    property var closeAction: null
    readonly property alias pageState: page
    signal actionTapped(string key)

    color: Theme.canvas

    PosMobileSettingsPageState {
        id: page
        controller: root.controller
        onActionTapped: function(key) { root.actionTapped(key) }
    }

    Item {
        id: header
        width: parent.width
        height: 60
        Column {
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            PosText {
                text: "Settings"
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
            PosText {
                visible: text.length > 0
                text: page.userName
                font.pixelSize: 12
                color: Theme.inkMuted
            }
        }
        PosIconButton {
            objectName: "settingsClose"
            visible: typeof root.closeAction === "function"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            color: Theme.ink
            onClicked: root.closeAction()
        }
    }

    Flickable {
        id: flick
        objectName: "settingsFlick"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: 14
            width: flick.width - 28
            spacing: 14

            Repeater {
                model: page.categories
                delegate: Column {
                    required property var modelData
                    width: body.width
                    spacing: 6
                    PosText {
                        x: 4
                        text: modelData.title
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        font.letterSpacing: 0.6
                        color: Theme.inkMuted
                    }
                    Rectangle {
                        width: parent.width
                        height: entries.implicitHeight
                        radius: 14
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.border
                        Column {
                            id: entries
                            width: parent.width
                            Repeater {
                                model: modelData.items
                                delegate: SettingsTile {
                                    required property var modelData
                                    required property int index
                                    width: entries.width
                                    entry: modelData
                                    first: index === 0
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 52
                radius: 14
                color: Theme.surface
                border.width: 1
                border.color: Theme.border
                SettingsTile {
                    objectName: "settingsSignOut"
                    anchors.fill: parent
                    first: true
                    entry: ({ "id": "logout", "icon": "logout", "label": page.signOutLabel, "subtitle": "",
                              "enabled": true, "destructive": true, "badge": "" })
                }
            }
        }
    }

    component SettingsTile: Item {
        id: tile
        property var entry: ({})
        property bool first: false
        readonly property color tint: entry.destructive ? "#DC2626" : Theme.ink
        objectName: "settingsEntry_" + (entry.id || "")
        implicitHeight: entry.subtitle && entry.subtitle.length > 0 ? 60 : 52
        height: implicitHeight
        opacity: entry.enabled === false ? 0.45 : 1

        Rectangle {
            visible: !tile.first
            x: 50
            width: parent.width - 50
            height: 1
            color: Theme.border
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: 12
            color: Theme.ink
            opacity: tileMouse.pressed ? 0.08 : (tileMouse.containsMouse ? 0.04 : 0)
        }
        Rectangle {
            id: iconBox
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 28; radius: 8
            color: tile.entry.destructive ? "#FEE2E2" : Theme.softBackground(Theme.primary)
            PosIcon {
                anchors.centerIn: parent
                width: 17; height: 17
                name: tile.entry.icon || ""
                color: tile.entry.destructive ? "#DC2626" : Theme.softForeground(Theme.primary)
            }
        }
        Column {
            anchors.left: iconBox.right
            anchors.leftMargin: 12
            anchors.right: badgeBox.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            PosText {
                width: parent.width
                text: tile.entry.label || ""
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: 600
                color: tile.tint
            }
            PosText {
                width: parent.width
                visible: text.length > 0
                text: tile.entry.subtitle || ""
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.inkMuted
            }
        }
        Rectangle {
            id: badgeBox
            anchors.right: chevron.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: (tile.entry.badge || "").length > 0
            width: visible ? badgeLabel.implicitWidth + 14 : 0
            height: 22
            radius: 11
            color: Theme.softBackground(Theme.primary)
            PosText {
                id: badgeLabel
                anchors.centerIn: parent
                text: tile.entry.badge || ""
                font.pixelSize: 11
                font.weight: Font.Bold
                color: Theme.softForeground(Theme.primary)
            }
        }
        PosIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: "chevron_right"
            color: Theme.inkFaint
        }
        MouseArea {
            id: tileMouse
            anchors.fill: parent
            enabled: tile.entry.enabled !== false
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: page.tap(tile.entry.id)
        }
    }
}
