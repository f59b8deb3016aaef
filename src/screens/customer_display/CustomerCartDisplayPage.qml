import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A register's live cart for a screen turned towards the customer, read back
// from the server. Every rule lives in CartMirrorPageState.
Item {
    id: root
    objectName: "customerCartDisplayPage"
    property QtObject state: null

    readonly property bool compact: state ? state.isCompact(width) : false
    readonly property color orange: "#FF6B1A"
    // The mirror keeps its own white look in either theme.
    readonly property color orangeInk: Theme.readableOn(orange, "white")
    readonly property color captionInk: Theme.readableOn("#A1A1AA", "white")
    readonly property real margin: compact ? 14 : 28

    function closePage() { if (state) state.close(); Overlays.dismissFrom(root) }

    Connections {
        target: root.state
        function onCloseRequested() { root.closePage() }
    }

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }
    Rectangle { anchors.fill: parent; color: "#FEFEFF" }
    Rectangle {
        width: 520; height: 520; radius: 260
        x: -200; y: -220
        color: Qt.rgba(1, 0.42, 0.1, 0.05)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.height + 2 * root.margin
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            y: root.margin
            width: Math.min(860, root.width - 2 * root.margin)
            spacing: root.compact ? 12 : 20

            // Header
            Item {
                width: parent.width
                height: 64
                Rectangle {
                    id: emblemCard
                    width: 58; height: 58; radius: 14
                    anchors.verticalCenter: parent.verticalCenter
                    color: "white"
                    border.color: "#EDEDF2"
                    Image { id: emblem; anchors.fill: parent; anchors.margins: 6; source: "qrc:/assets/images/app_emblem.png"; fillMode: Image.PreserveAspectFit }
                    PosIcon { anchors.centerIn: parent; width: 28; height: 28; name: "storefront"; color: root.orange; visible: emblem.status === Image.Error }
                }
                Column {
                    anchors.left: emblemCard.right
                    anchors.leftMargin: 14
                    anchors.right: clock.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { objectName: "restaurantName"; width: parent.width; text: root.state ? root.state.restaurantName : ""; color: root.orangeInk; font.pixelSize: root.compact ? 20 : 26; font.weight: Font.Black; elide: Text.ElideRight }
                    PosText { objectName: "placeLine"; width: parent.width; text: root.state ? root.state.placeLine : ""; color: "#52525B"; font.pixelSize: 14; elide: Text.ElideRight }
                }
                Column {
                    id: clock
                    anchors.right: buttons.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { anchors.right: parent.right; text: root.state ? root.state.timeText : ""; color: "#18181B"; font.pixelSize: 22; font.weight: Font.Bold }
                    PosText { objectName: "dateText"; anchors.right: parent.right; text: root.state ? root.state.dateText : ""; color: "#71717A"; font.pixelSize: 12 }
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PosIconButton { objectName: "fullScreenButton"; icon: root.state && root.state.fullScreen ? "fullscreen_exit" : "fullscreen"; color: "#3F3F46"; tooltip: root.state ? root.state.fullScreenLabel : ""; onClicked: root.state.toggleFullScreen() }
                    PosIconButton { objectName: "exitButton"; icon: "logout"; color: "#3F3F46"; tooltip: "Back to POS"; onClicked: root.state.requestExit() }
                }
            }

            // Items
            Rectangle {
                width: parent.width
                height: itemsColumn.height + 32
                radius: 18
                color: "white"
                border.color: "#EDEDF2"
                Column {
                    id: itemsColumn
                    x: 20; y: 16
                    width: parent.width - 40
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 10
                        PosIcon { width: 22; height: 22; name: "shopping_cart"; color: root.orange; anchors.verticalCenter: parent.verticalCenter }
                        PosText { text: "Review Your Order"; color: "#18181B"; font.pixelSize: 18; font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                        Rectangle {
                            objectName: "countPill"
                            anchors.verticalCenter: parent.verticalCenter
                            height: 26; radius: 13; width: countText.implicitWidth + 20
                            color: Qt.rgba(1, 0.42, 0.1, 0.12)
                            PosText { id: countText; anchors.centerIn: parent; text: root.state ? root.state.countText : ""; color: Theme.readableOn(root.orange, Qt.tint("white", parent.color)); font.pixelSize: 12; font.weight: Font.Bold }
                        }
                    }
                    Item {
                        width: parent.width; height: 22
                        PosText { text: "QTY"; color: root.captionInk; font.pixelSize: 12; font.weight: Font.Bold }
                        PosText { x: 64; text: "ITEM NAME"; color: root.captionInk; font.pixelSize: 12; font.weight: Font.Bold }
                        PosText { anchors.right: parent.right; text: "AMOUNT"; color: root.captionInk; font.pixelSize: 12; font.weight: Font.Bold }
                    }
                    PosText {
                        objectName: "emptyCart"
                        visible: !root.state || root.state.lines.length === 0
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        topPadding: 20; bottomPadding: 20
                        text: "No items in the cart"
                        color: "#71717A"; font.pixelSize: 16
                    }
                    Repeater {
                        model: root.state ? root.state.lines : []
                        delegate: Item {
                            width: itemsColumn.width
                            height: Math.max(root.compact ? 46 : 56, nameBlock.implicitHeight + 12)
                            Rectangle {
                                width: 40; height: 40; radius: 10
                                anchors.verticalCenter: parent.verticalCenter
                                color: Theme.fillFor(root.orange)
                                PosText { anchors.centerIn: parent; text: modelData.quantity; color: "white"; font.weight: Font.Bold; font.pixelSize: 16 }
                            }
                            Column {
                                id: nameBlock
                                x: 64
                                width: parent.width - 64 - 150
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                PosText {
                                    width: parent.width
                                    text: modelData.name
                                    color: "#18181B"; font.pixelSize: 16
                                    wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
                                }
                                PosText {
                                    objectName: "lineOptions"
                                    visible: modelData.options.length > 0
                                    width: parent.width
                                    text: modelData.options
                                    color: "#52525B"; font.pixelSize: 13
                                    wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
                                }
                            }
                            PosText {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 140; height: parent.height
                                horizontalAlignment: Text.AlignRight; verticalAlignment: Text.AlignVCenter
                                text: modelData.amount
                                color: "#18181B"; font.pixelSize: 17; font.weight: Font.Bold
                                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 10
                            }
                            Rectangle { visible: index < (root.state ? root.state.lines.length : 0) - 1; anchors.bottom: parent.bottom; width: parent.width; height: 1; color: "#F0F0F4" }
                        }
                    }
                }
            }

            // Totals
            Rectangle {
                width: parent.width
                height: totals.height + 32
                radius: 18
                color: "white"
                border.color: "#EDEDF2"
                Column {
                    id: totals
                    x: 20; y: 16
                    width: parent.width - 40
                    spacing: 12
                    Item {
                        width: parent.width; height: 24
                        PosText { text: "Subtotal"; color: "#52525B"; font.pixelSize: 16 }
                        PosText { objectName: "subtotal"; anchors.right: parent.right; text: root.state ? root.state.subtotalText : ""; color: "#18181B"; font.pixelSize: 16; font.weight: Font.Bold }
                    }
                    Rectangle { width: parent.width; height: 1; color: "#F0F0F4" }
                    Item {
                        width: parent.width; height: 44
                        PosText { anchors.verticalCenter: parent.verticalCenter; text: "Grand Total"; color: "#18181B"; font.pixelSize: 20; font.weight: Font.Bold }
                        PosText {
                            objectName: "grandTotal"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width / 2; height: parent.height
                            horizontalAlignment: Text.AlignRight; verticalAlignment: Text.AlignVCenter
                            text: root.state ? root.state.grandTotalText : ""
                            color: root.orangeInk; font.pixelSize: 34; font.weight: Font.Black
                            fontSizeMode: Text.HorizontalFit; minimumPixelSize: 14
                        }
                    }
                }
            }

            PosText { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: "Thank you for dining with us!"; color: "#18181B"; font.pixelSize: 18; font.weight: Font.Bold }
            PosText { objectName: "closingLine"; width: parent.width; horizontalAlignment: Text.AlignHCenter; text: root.state ? root.state.closingLine : ""; color: "#71717A"; font.pixelSize: 14; wrapMode: Text.WordWrap }
            PosText {
                objectName: "errorLine"
                visible: root.state !== null && root.state.errorMessage.length > 0
                width: parent.width; horizontalAlignment: Text.AlignHCenter
                text: root.state ? root.state.errorMessage : ""
                color: "#DC2626"; font.pixelSize: 14; wrapMode: Text.WordWrap
            }
        }
    }

    Rectangle {
        objectName: "loadingLayer"
        anchors.fill: parent
        visible: root.state !== null && root.state.loading
        color: Qt.rgba(1, 1, 1, 0.7)
        PosSpinner { anchors.centerIn: parent; color: root.orange }
    }
}
