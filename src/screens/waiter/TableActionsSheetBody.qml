import QtQuick
import Kovra.Kit
import "qrc:/widgets"

Item {
    id: panel
    required property QtObject actions
    property string tableName: ""
    signal chose(var action)
    signal closeRequested()
    Item {
        id: head
        x: 18; y: 16
        width: parent.width - 36
        height: 56
        Rectangle {
            id: tileIcon
            width: 48; height: 48; radius: 14
            color: Theme.softBackground(panel.actions.colors.accent, Theme.dark)
            anchors.verticalCenter: parent.verticalCenter
            PosIcon { anchors.centerIn: parent; width: 24; height: 24; name: "table_restaurant"; color: Theme.softForeground(panel.actions.colors.accent, Theme.dark) }
        }
        Column {
            anchors.left: tileIcon.right
            anchors.leftMargin: 12
            anchors.right: closeButton.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            PosText { width: parent.width; text: panel.tableName; textFormat: Text.PlainText; font.pixelSize: 18; font.weight: Font.ExtraBold; elide: Text.ElideRight }
            Rectangle {
                objectName: "tableStatusChip"
                width: statusRow.implicitWidth + 16; height: 24; radius: 12
                color: panel.actions.colors.background
                border.color: panel.actions.colors.border
                Row {
                    id: statusRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle { width: 7; height: 7; radius: 3.5; color: panel.actions.colors.accent; anchors.verticalCenter: parent.verticalCenter }
                    PosText { text: panel.actions.statusLabel; font.pixelSize: 12; font.weight: Font.Bold; color: panel.actions.colors.foreground }
                }
            }
        }
        PosIconButton {
            id: closeButton
            objectName: "tableActionsClose"
            width: 36; height: 36
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            onClicked: panel.closeRequested()
        }
    }
    Flickable {
        anchors.top: head.bottom
        anchors.topMargin: 12
        anchors.bottom: footer.top
        anchors.bottomMargin: 8
        width: parent.width
        contentHeight: body.height
        clip: true
        Column {
            id: body
            x: 18
            width: parent.width - 36
            spacing: 12
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: panel.actions.metaChips
                    Rectangle {
                        required property var modelData
                        width: chipRow.implicitWidth + 18; height: 28; radius: 14
                        color: Theme.surfaceMuted
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            PosIcon { width: 14; height: 14; name: modelData.icon; color: Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                            PosText { text: modelData.text; textFormat: Text.PlainText; font.pixelSize: 12; font.weight: Font.DemiBold }
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: hintText.implicitHeight + 20
                radius: 12
                color: Theme.softBackground(panel.actions.colors.accent, Theme.dark)
                PosIcon { x: 10; y: 10; width: 18; height: 18; name: "info_outline"; color: Theme.softForeground(panel.actions.colors.accent, Theme.dark) }
                PosText {
                    id: hintText
                    objectName: "tableStatusHint"
                    x: 36; y: 10
                    width: parent.width - 46
                    text: panel.actions.statusHint
                    wrapMode: Text.WordWrap
                    font.pixelSize: 13
                    color: Theme.softForeground(panel.actions.colors.accent, Theme.dark)
                }
            }
            Rectangle {
                id: primaryCard
                objectName: "tableActionPrimary_" + (panel.actions.primary.action || "")
                readonly property color accent: panel.actions.primary.accent || Theme.primary
                width: parent.width
                height: Math.max(76, primaryText.implicitHeight + 24)
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.softBackground(primaryCard.accent, Theme.dark) }
                    GradientStop { position: 1; color: Theme.alpha(primaryCard.accent, 0.06) }
                }
                border.color: Theme.alpha(primaryCard.accent, 0.35)
                Rectangle {
                    id: primaryIcon
                    x: 14; width: 48; height: 48; radius: 14
                    anchors.verticalCenter: parent.verticalCenter
                    color: primaryCard.accent
                    PosIcon { anchors.centerIn: parent; width: 24; height: 24; name: panel.actions.primary.icon || "restaurant_menu"; color: "white" }
                }
                Column {
                    id: primaryText
                    anchors.left: primaryIcon.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 40
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: panel.actions.primary.label || ""; font.pixelSize: 16; font.weight: Font.ExtraBold }
                    PosText { width: parent.width; text: panel.actions.primary.hint || ""; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
                }
                PosIcon { anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "arrow_forward"; color: primaryCard.accent }
                MouseArea { anchors.fill: parent; onClicked: panel.chose(panel.actions.primary.action) }
            }
            PosText {
                visible: panel.actions.more.length > 0
                text: L10n.text("waiterTableActionsMore", L10n.revision)
                font.pixelSize: 12
                font.weight: Font.ExtraBold
                color: Theme.inkMuted
            }
            Repeater {
                model: panel.actions.more
                Rectangle {
                    required property var modelData
                    objectName: "tableAction_" + modelData.action
                    width: body.width
                    height: Math.max(62, moreText.implicitHeight + 20)
                    radius: 14
                    color: Theme.surface
                    border.color: Theme.border
                    Rectangle {
                        id: moreIcon
                        x: 12; width: 38; height: 38; radius: 10
                        anchors.verticalCenter: parent.verticalCenter
                        color: Theme.softBackground(Theme.primary, Theme.dark)
                        PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: modelData.icon; color: Theme.softForeground(Theme.primary, Theme.dark) }
                    }
                    Column {
                        id: moreText
                        anchors.left: moreIcon.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 36
                        anchors.verticalCenter: parent.verticalCenter
                        PosText { text: modelData.label; font.pixelSize: 14; font.weight: Font.Bold }
                        PosText { width: parent.width; text: modelData.hint; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.WordWrap }
                    }
                    PosIcon { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "chevron_right"; color: Theme.inkFaint }
                    MouseArea { anchors.fill: parent; onClicked: panel.chose(modelData.action) }
                }
            }
        }
    }
    PosDialogButton {
        id: footer
        objectName: "tableActionsFooterClose"
        x: 18
        width: parent.width - 36
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        kind: "outlined"
        text: L10n.text("commonClose", L10n.revision)
        onClicked: panel.closeRequested()
    }
}
