import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The help control: a small menu with the support telephone and e-mail.
PosHeaderIconButton {
    id: root
    property QtObject barState: null

    tooltip: "Help"
    icon: "phone_in_talk"
    onTapped: menu.open()

    Popup {
        id: menu
        objectName: "helpMenu"
        y: root.height + 6
        x: root.width - width
        width: Math.max(220, rows.implicitWidth + 16)
        padding: 6
        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
        }
        contentItem: Column {
            id: rows
            Repeater {
                model: [
                    { "kind": "phone", "icon": "call", "caption": "Phone",
                      "value": root.barState ? root.barState.supportPhone : "" },
                    { "kind": "mail", "icon": "mail", "caption": "Mail",
                      "value": root.barState ? root.barState.supportEmail : "" }
                ]
                delegate: Item {
                    required property var modelData
                    width: Math.max(208, helpRow.implicitWidth + 20)
                    height: 58
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Theme.ink
                        opacity: rowMouse.containsMouse ? 0.06 : 0
                    }
                    Row {
                        id: helpRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        PosIcon {
                            width: 18; height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            name: modelData.icon
                            color: Theme.ink
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            PosText {
                                text: modelData.caption
                                font.pixelSize: 11
                                font.weight: 600
                                color: Theme.inkMuted
                            }
                            PosText {
                                text: modelData.value
                                font.pixelSize: 14
                                font.weight: Font.Bold
                            }
                        }
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            menu.close()
                            if (root.barState)
                                root.barState.openHelpLink(modelData.kind)
                        }
                    }
                }
            }
        }
    }
}
