import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// The register's strip for working offline or for sales that failed to send.
Rectangle {
    id: root
    objectName: "offlineBanner"
    property QtObject preview: null
    readonly property QtObject look: preview ? preview : own
    // Failed sales: a tap sends them again (the strip says so).
    signal activated()

    PosOfflineStatusState {
        id: own
        connectivity: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
        sync: typeof OrderSyncService !== "undefined" ? OrderSyncService : null
    }

    visible: look.bannerShown
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    // Deep enough for the white text.
    color: Theme.fillFor(look.bannerColor)

    MouseArea {
        anchors.fill: parent
        enabled: root.visible && !root.look.bannerOffline
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.activated()
    }
    Row {
        id: content
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 24)
        spacing: 8
        PosIcon {
            width: 18; height: 18
            anchors.verticalCenter: parent.verticalCenter
            name: root.look.bannerIcon
            color: "white"
        }
        PosText {
            objectName: "offlineBannerText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - 24 - 26)
            text: root.look.bannerText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: Font.Medium
            color: "white"
        }
    }
}
