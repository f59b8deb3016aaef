import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The four steps of building a menu and "Get started", while the menu has no items.
Item {
    id: root
    objectName: "adminMenuSetupGuide"
    property bool hasAction: false
    signal started()
    readonly property color accent: "#FF6900"
    // The accent as text: it reads on the surfaces and on its own tint.
    readonly property color accentInk: Theme.inkFor(accent, Theme.dark)
    // A step's number sits on a stronger tint of its card's hue: a step
    // further from that hue than its plain ink, so it reads on the tint.
    function stepInk(hue) { return Theme.blend(Theme.inkFor(hue, Theme.dark), Theme.dark ? "#FFFFFF" : "#0F172A", 0.35) }
    readonly property var g: AdminMenuKit.guideLayout(width, AdminMenuKit.textScale)
    readonly property var steps: [
        { title: "Add category", text: "Create categories to organize your items.", preview: "Categories", marker: "add_circle",
          tint: "#FFF1E6", hue: "#FF6900", rows: [["Beverages", "local_cafe", "chevron"], ["Snacks", "lunch_dining", "chevron"],
                                  ["Main Course", "ramen_dining", "chevron"], ["Desserts", "icecream", "chevron"]] },
        { title: "Add menu item", text: "Add items under each category.", preview: "Beverages", marker: "add_circle",
          tint: "#EAF4FF", hue: "#2563EB", rows: [["Tea", "local_cafe", "price"], ["Coffee", "local_cafe", "price"], ["Juice", "local_cafe", "price"]] },
        { title: "Add variations (optional)", text: "Add sizes, flavors or other options.", preview: "Item variations", marker: "close",
          tint: "#F3EEFF", hue: "#7C3AED", rows: [["Small", "", "price"], ["Medium", "", "price"], ["Large", "", "price"]] },
        { title: "Set availability", text: "Control when items are visible.", preview: "Coffee", marker: "toggle_on",
          tint: "#EAFBF1", hue: "#16A34A", rows: [["Available all day", "schedule", "radio"], ["Set time range", "schedule", "radio"], ["Set days", "calendar_month", "radio"]] }
    ]

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.height * content.scale + 40
        interactive: !(root.g.columns === 4)
        clip: true

        Column {
            id: content
            width: scroller.width
            spacing: 0
            transformOrigin: Item.Top
            scale: root.g.columns === 4 ? Math.min(1, scroller.height / Math.max(1, height)) : 1
            topPadding: root.g.margin

            PosText { anchors.horizontalCenter: parent.horizontalCenter; text: "Set up your menu"; font.pixelSize: 26; font.weight: Font.Black }
            Item { width: 1; height: 12 }
            PosText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 40, 560)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Follow these simple steps to build your menu and start taking orders."
                color: Theme.inkMuted
            }
            Item { width: 1; height: root.g.columns === 4 ? 16 : 28 }
            Flow {
                x: root.g.margin
                width: parent.width - 2 * root.g.margin
                spacing: 20
                Repeater {
                    model: root.steps
                    delegate: Item {
                        id: card
                        required property var modelData
                        required property int index
                        objectName: "menu-setup-step-" + index
                        width: root.g.cardWidth
                        height: root.g.cardHeight
                        PosBox { anchors.fill: parent; radius: 20; color: Theme.dark ? Theme.surfaceMuted : modelData.tint }
                        Column {
                            x: 16; y: 16
                            width: parent.width - 32
                            height: root.g.topHeight - 16
                            spacing: 6
                            Rectangle {
                                width: 40; height: 40; radius: 20
                                objectName: "stepNumber"
                                color: Theme.alpha(modelData.hue, 0.18)
                                PosText { anchors.centerIn: parent; text: index + 1; font.weight: Font.Black; color: root.stepInk(modelData.hue) }
                            }
                            PosText { width: parent.width; text: modelData.title; font.pixelSize: 16; font.weight: Font.ExtraBold; elide: Text.ElideRight }
                            PosText { width: parent.width; text: modelData.text; color: Theme.inkMuted; wrapMode: Text.Wrap; maximumLineCount: 2 }
                        }
                        Item {
                            objectName: "menu-setup-preview-" + index
                            x: 12
                            y: root.g.topHeight + 16
                            width: parent.width - 24
                            height: parent.height - y - 12
                            PosBox { anchors.fill: parent; radius: 14; color: Theme.surface }
                            Column {
                                x: 12; y: 12
                                width: parent.width - 24
                                spacing: 6
                                Row {
                                    spacing: 6
                                    PosText { text: modelData.preview; font.weight: Font.Bold }
                                    PosIcon { width: 18; height: 18; name: modelData.marker; color: modelData.marker === "close" ? Theme.inkMuted : root.accent }
                                }
                                // 14 px under the header: the column's two 6 px gaps and this.
                                Item { width: 1; height: 2 }
                                Repeater {
                                    model: modelData.rows
                                    delegate: Item {
                                        required property var modelData
                                        required property int index
                                        objectName: "previewRow"
                                        // Only the first row of the first step is highlighted.
                                        readonly property bool lit: card.index === 0 && index === 0
                                        width: parent.width
                                        height: 36
                                        PosBox { anchors.fill: parent; radius: 10; color: lit ? Theme.alpha(root.accent, 0.12) : Theme.surfaceMuted }
                                        Row {
                                            x: 10
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 8
                                            PosIcon { visible: modelData[1].length > 0; width: 16; height: 16; name: modelData[1]; color: lit ? root.accent : Theme.inkMuted }
                                            PosText { text: modelData[0]; font.pixelSize: 13; color: lit ? root.accentInk : Theme.ink }
                                        }
                                        PosText {
                                            visible: modelData[2] === "price"
                                            anchors.right: parent.right; anchors.rightMargin: 10
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: "₹" + (20 + 10 * index)
                                            color: root.accentInk
                                            font.weight: Font.Bold
                                        }
                                        PosIcon {
                                            visible: modelData[2] !== "price"
                                            anchors.right: parent.right; anchors.rightMargin: 10
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 16; height: 16
                                            name: modelData[2] === "chevron" ? "chevron_right" : (index === 0 ? "radio_button_checked" : "radio_button_unchecked")
                                            color: modelData[2] === "radio" && index === 0 ? root.accent : Theme.inkMuted
                                        }
                                    }
                                }
                                Rectangle {
                                    visible: modelData.marker === "close"
                                    width: parent.width; height: 36; radius: 10
                                    color: "transparent"; border.color: root.accent; border.width: 1
                                    Row {
                                        anchors.centerIn: parent; spacing: 6
                                        PosIcon { width: 16; height: 16; name: "add"; color: root.accent }
                                        PosText { text: "Add variation"; color: root.accentInk; font.weight: Font.Bold }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: root.g.columns === 4 ? 16 : 28 }
            PosDialogButton {
                objectName: "getStarted"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.max(210, implicitWidth)
                height: 48
                text: "Get started"
                icon: "arrow_forward"
                fill: root.accent
                enabled: root.hasAction
                opacity: enabled ? 1 : 0.5
                onClicked: root.started()
            }
            Item { visible: !root.hasAction; width: 1; height: 10 }
            PosText {
                objectName: "managerNote"
                visible: !root.hasAction
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Ask your manager to set up the menu."
                color: Theme.inkMuted
            }
        }
    }
}
