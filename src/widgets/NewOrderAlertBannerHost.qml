import QtQuick
import Kovra.Kit
import Kovra.Alerts

// The register's banner for an order from another channel, over the whole
// shell. While it shows, the dim layer takes every tap outside the card and
// dismisses it; so do the Dismiss button and the auto-close timer.
Item {
    id: root
    objectName: "newOrderAlertBannerHost"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    property real topInset: 0
    // Off: the host shows nothing and leaves the banner alone.
    property bool active: true
    readonly property alias bannerState: alertState

    visible: alertState.shown
    onVisibleChanged: if (visible) alertState.takePointer(dimArea)

    NewOrderAlertBannerState {
        id: alertState
        controller: root.active ? root.controller : null
    }

    Rectangle {
        objectName: "newOrderAlertDim"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, alertState.dimOpacity)
        MouseArea {
            id: dimArea
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            // Once this tap is over: a layer that vanishes under its own
            // release hands that release on to what lies beneath (the Orders
            // panel's barrier closed it, or the next banner went too).
            onClicked: Qt.callLater(alertState.dismiss)
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    // One delegate per alert id: the next alert slides in afresh.
    Repeater {
        model: alertState.shown ? [alertState.alertId] : []
        delegate: NewOrderAlertBanner {
            banner: alertState
            width: Math.min(400, root.width - 24)
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            topY: root.topInset + 12
        }
    }
}
