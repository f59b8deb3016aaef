import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One segment per allowed order type; the selected one filled orange.
Row {
    id: root
    property QtObject panelState: null
    property bool iconOnly: false
    property bool handheld: false
    property bool shortWindow: false

    readonly property var segments: panelState ? panelState.orderTypeSegments : []
    spacing: 6
    height: segments.length > 0 ? (handheld ? 44 : (iconOnly || shortWindow ? 36 : 44)) : 0

    Repeater {
        model: root.segments
        Item {
            id: segment
            required property var modelData
            objectName: "orderType_" + modelData.id
            width: (root.width - root.spacing * (root.segments.length - 1)) / Math.max(1, root.segments.length)
            height: root.height
            readonly property bool selected: modelData.selected
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: segment.selected ? Theme.fillFor("#F97316") : (Theme.dark ? "#3B2412" : "#FFF1E6")
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                PosIcon {
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    name: segment.modelData.icon
                    color: segment.selected ? "white" : (Theme.dark ? "#FDBA74" : "#C2410C")
                }
                PosText {
                    visible: !root.iconOnly || root.handheld
                    anchors.verticalCenter: parent.verticalCenter
                    text: segment.modelData.label
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: segment.selected ? "white" : (Theme.dark ? "#FDBA74" : "#C2410C")
                    elide: Text.ElideRight
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.panelState.selectOrderType(segment.modelData.id)
            }
        }
    }
}
