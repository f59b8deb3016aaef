import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.RegisterControls
import "qrc:/widgets"

// The settings overview: eight categories, collapsed at start, hiding the
// entries this device hides; "Customize" lists every entry with a box.
// A chosen entry comes out as selected(id); Sign out as "logout".
Item {
    id: root
    objectName: "settingsOverview"
    property var sections: []
    // Optional: a close button in the header calls it.
    property var closeAction: null
    property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property alias overview: ov
    signal selected(string id)

    PosSettingsOverviewState {
        id: ov
        sections: root.sections
        windowWidth: root.windowWidth
        onSelected: function(id) { root.selected(id) }
    }
    Component.onCompleted: ov.start()

    Flickable {
        id: flick
        objectName: "settingsFlick"
        anchors.fill: parent
        contentHeight: body.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            y: 12
            width: Math.min(640, flick.width - 28)
            x: (flick.width - width) / 2
            spacing: 12

            Item {
                width: parent.width
                height: 44
                Rectangle {
                    id: gear
                    readonly property real side: ov.compactHeader ? 32 : 36
                    width: side; height: side; radius: 10
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.softBackground(Theme.primary, Theme.dark)
                    PosIcon {
                        anchors.centerIn: parent
                        width: gear.side * 0.55; height: width
                        name: "settings"
                        color: Theme.softForeground(Theme.primary, Theme.dark)
                    }
                }
                PosText {
                    objectName: "settingsTitle"
                    anchors.left: gear.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Settings"
                    font.pixelSize: ov.compactHeader ? 17 : 19
                    font.weight: Font.ExtraBold
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PosTextAction {
                        objectName: "settingsCustomize"
                        anchors.verticalCenter: parent.verticalCenter
                        text: ov.customizing ? "Done" : "Customize"
                        enabled: ov.loaded
                        opacity: enabled ? 1 : 0.45
                        onClicked: ov.toggleCustomizing()
                    }
                    PosIconButton {
                        objectName: "settingsClose"
                        visible: typeof root.closeAction === "function"
                        icon: "close"
                        color: Theme.ink
                        onClicked: root.closeAction()
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 2
                PosText {
                    width: parent.width
                    text: "Manage your POS, store and device settings"
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Theme.inkMuted
                }
                PosText {
                    objectName: "settingsCustomizeHint"
                    width: parent.width
                    visible: ov.customizing
                    text: "Choose which actions appear in Settings."
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.primaryInk
                }
            }

            Repeater {
                model: ov.categories
                delegate: Column {
                    id: category
                    required property var modelData
                    objectName: "settingsCategory" + modelData.position
                    width: body.width
                    spacing: 6

                    Rectangle {
                        objectName: "settingsCategoryHeader" + category.modelData.position
                        width: parent.width
                        height: 60
                        radius: 14
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.border
                        Rectangle {
                            id: catIcon
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36; height: 36; radius: 10
                            color: Theme.softBackground(Theme.primary, Theme.dark)
                            PosIcon {
                                anchors.centerIn: parent
                                width: 20; height: 20
                                name: category.modelData.icon
                                color: Theme.softForeground(Theme.primary, Theme.dark)
                            }
                        }
                        Column {
                            anchors.left: catIcon.right
                            anchors.leftMargin: 12
                            anchors.right: chevron.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            PosText {
                                width: parent.width
                                text: category.modelData.title
                                font.pixelSize: 15
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                            PosText {
                                width: parent.width
                                text: category.modelData.subtitle
                                font.pixelSize: 12
                                color: Theme.inkMuted
                                elide: Text.ElideRight
                            }
                        }
                        PosIcon {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20; height: 20
                            name: category.modelData.expanded ? "expand_more" : "chevron_right"
                            color: Theme.inkFaint
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: ov.toggleCategory(category.modelData.position)
                        }
                    }

                    Rectangle {
                        visible: category.modelData.expanded
                        width: parent.width
                        height: visible ? entries.implicitHeight : 0
                        radius: 14
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.border
                        Column {
                            id: entries
                            width: parent.width
                            Repeater {
                                model: category.modelData.expanded ? category.modelData.entries : []
                                delegate: PosSettingsEntryRow {
                                    overview: ov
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
                height: 54
                radius: 14
                color: Theme.surface
                border.width: 1
                border.color: Theme.border
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    Rectangle {
                        width: 32; height: 32; radius: 9
                        color: Theme.alpha("#DC2626", 0.12)
                        PosIcon { anchors.centerIn: parent; width: 18; height: 18; name: "logout"; color: Theme.inkFor("#DC2626", Theme.dark) }
                    }
                    PosText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.text("commonSignOut", L10n.revision)
                        color: Theme.inkFor("#DC2626", Theme.dark)
                        font.pixelSize: 14
                        font.weight: Font.Bold
                    }
                }
                MouseArea {
                    objectName: "settingsSignOut"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: ov.signOut()
                }
            }
        }
    }

}
