import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// In place of an empty register: a welcome panel and four tiles that lead
// to building a menu. Without back-office access the tiles do nothing and a
// note asks for the manager. Layout rules: SetupRules.layout.
Flickable {
    id: root

    property bool actionsEnabled: false
    property bool handheldWindow: false
    // "addItems", "importMenu", "aiSetup", "importZomato"
    signal actionTriggered(string action)

    readonly property var rules: SetupRules.layout(width, handheldWindow)
    readonly property bool narrow: rules.form === "narrow"
    readonly property bool wide: rules.form === "wide"

    contentWidth: width
    contentHeight: column.implicitHeight + 2 * rules.margin
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    readonly property var tiles: [
        { action: "addItems", title: "Add Menu Items", subtitle: "Create categories and items", icon: "add_box_outline", accent: "#FF6900", fill: "#FFF3E9" },
        { action: "importMenu", title: "Import Menu", subtitle: "Download a sample or attach a file", icon: "cloud_upload", accent: "#526BFF", fill: "#EEF2FF" },
        { action: "aiSetup", title: "AI Setup", subtitle: "Create menu with AI", icon: "auto_awesome", accent: "#F53291", fill: "#FFEDF6" },
        { action: "importZomato", title: "Import from ZOMATO", subtitle: "Sync your Zomato menu", icon: "restaurant_menu", accent: "#E91C3A", fill: "#FFEEF2" }
    ]
    readonly property var features: [
        { icon: "bolt", title: "Quick setup", subtitle: "Get started in minutes" },
        { icon: "cloud", title: "Works offline", subtitle: "Run without internet" },
        { icon: "bar_chart", title: "All-in-one POS", subtitle: "Menu, orders and more" }
    ]

    Column {
        id: column
        x: root.rules.margin
        y: root.rules.margin
        width: root.width - 2 * root.rules.margin
        spacing: 12

        // --- welcome panel ---
        Rectangle {
            id: welcome
            objectName: "setupWelcome"
            width: parent.width
            height: welcomeContent.implicitHeight + 2 * root.rules.welcomePadding
            radius: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.dark ? "#2A1A12" : "#FFF4EA" }
                GradientStop { position: 1; color: Theme.dark ? "#1E293B" : "#FFFBF5" }
            }
            border.width: 1
            border.color: Theme.alpha("#FF6900", 0.14)

            Column {
                id: welcomeContent
                x: root.rules.welcomePadding
                y: root.rules.welcomePadding
                width: welcome.width - 2 * root.rules.welcomePadding
                spacing: 0

                Row {
                    width: parent.width
                    spacing: 12
                    Column {
                        id: headingBlock
                        width: parent.width - (pictureBeside.visible ? pictureBeside.width + 12 : 0)
                        spacing: 8
                        PosText {
                            text: "WELCOME TO KOVRA POS"
                            font.pixelSize: 11
                            font.weight: 800
                            font.letterSpacing: 1
                            color: Theme.inkFor("#FF6900", Theme.dark)
                        }
                        PosText {
                            width: parent.width
                            text: "Let's set up your menu"
                            wrapMode: Text.Wrap
                            font.pixelSize: root.rules.headingSize
                            font.weight: 800
                        }
                        PosText {
                            width: parent.width
                            text: "Add items, import from online platforms and get started quickly."
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Theme.inkMuted
                        }
                    }
                    MenuSetupPicture {
                        id: pictureBeside
                        visible: root.rules.showPicture && root.rules.pictureBeside
                        width: root.rules.pictureWidth
                        height: root.rules.pictureHeight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Item {
                    visible: root.rules.showPicture && !root.rules.pictureBeside
                    width: parent.width
                    height: visible ? 92 : 0
                    MenuSetupPicture { y: 12; width: 80; height: 80; anchors.right: parent.right }
                }
                Flow {
                    visible: root.rules.showFeatures
                    topPadding: visible ? 16 : 0
                    width: parent.width
                    spacing: 24
                    Repeater {
                        model: root.features
                        delegate: Column {
                            required property var modelData
                            spacing: 3
                            Rectangle {
                                width: 2 * root.rules.featureRadius
                                height: width
                                radius: width / 2
                                color: Theme.alpha("#FF6900", 0.12)
                                PosIcon { anchors.centerIn: parent; width: parent.width * 0.5; height: width; name: modelData.icon; color: "#FF6900" }
                            }
                            Item { width: 1; height: 5 }
                            PosText { text: modelData.title; font.pixelSize: 12; font.weight: 700 }
                            PosText { text: modelData.subtitle; font.pixelSize: 10; color: Theme.inkMuted }
                        }
                    }
                }
            }
        }

        // --- tiles ---
        Flow {
            objectName: "setupTiles"
            width: parent.width
            spacing: 12
            Repeater {
                model: root.tiles
                delegate: Rectangle {
                    id: tile
                    objectName: "setupTile"
                    required property var modelData
                    width: root.rules.tileWidth
                    height: (root.rules.tileRow ? rowForm.implicitHeight : columnForm.implicitHeight) + 2 * root.rules.tilePadding
                    radius: 16
                    color: Theme.dark ? Theme.blend(Theme.surface, modelData.accent, 0.14) : modelData.fill
                    readonly property real iconPad: root.narrow ? 8 : (root.wide ? 10 : 8)
                    readonly property real iconSize: root.wide ? 24 : 20

                    Row {
                        id: rowForm
                        visible: root.rules.tileRow
                        x: root.rules.tilePadding
                        y: root.rules.tilePadding
                        width: tile.width - 2 * root.rules.tilePadding
                        spacing: 10
                        Rectangle {
                            width: 20 + 16
                            height: width
                            radius: 10
                            color: tile.modelData.accent
                            PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: tile.modelData.icon; color: "white" }
                        }
                        Column {
                            width: parent.width - 36 - 18 - 20
                            anchors.verticalCenter: parent.verticalCenter
                            PosText { width: parent.width; text: tile.modelData.title; font.pixelSize: 12; font.weight: 700; elide: Text.ElideRight }
                            PosText {
                                width: parent.width
                                text: tile.modelData.subtitle
                                font.pixelSize: 10
                                color: Theme.inkMuted
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        PosIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "chevron_right"; color: tile.modelData.accent }
                    }
                    Column {
                        id: columnForm
                        visible: !root.rules.tileRow
                        x: root.rules.tilePadding
                        y: root.rules.tilePadding
                        width: tile.width - 2 * root.rules.tilePadding
                        spacing: 0
                        Item {
                            width: parent.width
                            height: tile.iconSize + 2 * tile.iconPad
                            Rectangle {
                                width: parent.height
                                height: width
                                radius: 12
                                color: tile.modelData.accent
                                PosIcon { anchors.centerIn: parent; width: tile.iconSize; height: width; name: tile.modelData.icon; color: "white" }
                            }
                            PosIcon {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                name: "chevron_right"
                                color: tile.modelData.accent
                            }
                        }
                        Item { width: 1; height: 10 }
                        PosText {
                            width: parent.width
                            text: tile.modelData.title
                            font.pixelSize: 13
                            font.weight: 700
                            wrapMode: Text.Wrap
                            maximumLineCount: root.wide ? 100 : 2
                            elide: Text.ElideRight
                        }
                        Item { width: 1; height: 4 }
                        PosText {
                            width: parent.width
                            text: tile.modelData.subtitle
                            font.pixelSize: 11
                            color: Theme.inkMuted
                            wrapMode: Text.Wrap
                            maximumLineCount: root.wide ? 100 : 2
                            elide: Text.ElideRight
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: root.actionsEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                        onClicked: if (root.actionsEnabled) root.actionTriggered(tile.modelData.action)
                    }
                }
            }
        }

        PosText {
            objectName: "setupAskManager"
            visible: !root.actionsEnabled
            width: parent.width
            text: "Ask your manager to set up the menu."
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.inkMuted
        }
    }
}
