import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Collect payment: the full amount (cash register) or split payments.
PaymentSheetFrame {
    id: root
    property QtObject state: null
    maxCardWidth: 940
    maxCardHeight: 780

    Connections {
        target: root.state
        function onWithdrawn() { Overlays.dismissFrom(root) }
    }

    Column {
        id: top
        width: parent.width
        PaymentSheetHeader {
            width: parent.width
            title: root.state ? root.state.title : ""
            subtitle: root.state ? root.state.subtitle : ""
            closeEnabled: root.state && !root.state.busy
            onCloseClicked: Overlays.dismissFrom(root)
        }
        Item {
            visible: root.state && root.state.splitAllowed
            width: parent.width
            height: visible ? 60 : 0
            Row {
                id: toggle
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                height: 44
                spacing: 6
                opacity: root.state && root.state.busy ? 0.65 : 1
                Repeater {
                    model: [{ id: "full", icon: "bolt", key: "collectModeFull" }, { id: "split", icon: "call_split", key: "collectModeSplit" }]
                    Rectangle {
                        id: segment
                        required property var modelData
                        objectName: "mode_" + modelData.id
                        readonly property bool selected: root.state && root.state.mode === modelData.id
                        width: (toggle.width - 6) / 2
                        height: 44
                        radius: 12
                        color: selected ? Theme.softBackground(Theme.payAccent, Theme.dark) : Theme.surfaceMuted
                        border.color: selected ? Theme.payAccent : Theme.border
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            PosIcon { width: 18; height: 18; name: segment.modelData.icon; color: segment.selected ? Theme.softForeground(Theme.payAccent, Theme.dark) : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                            PosText { text: L10n.text(segment.modelData.key, L10n.revision); font.weight: Font.Bold; color: segment.selected ? Theme.softForeground(Theme.payAccent, Theme.dark) : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: root.state && !root.state.busy
                            onClicked: root.state.setMode(segment.modelData.id)
                        }
                    }
                }
            }
        }
    }

    // A new mode or order cross-fades in 220 ms: the new body eases in, the
    // old one eases out and then goes. Another body for the same key (the
    // spinner giving way to the payments) takes its place at once.
    Item {
        id: bodyArea
        objectName: "collectBody"
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true

        readonly property string key: root.state ? root.state.bodyKey : ""
        readonly property Component body: !root.state ? null
            : root.state.mode === "full" ? fullBody
            : root.state.busy ? busyBody
            : root.state.splitLoadFailed ? failedBody
            : splitBody
        property Loader current: first
        property string shownKey: ""
        property int fadeMs: 220

        // Key and body change together: settle once both have.
        onKeyChanged: Qt.callLater(settle)
        onBodyChanged: Qt.callLater(settle)
        Component.onCompleted: { shownKey = key; first.sourceComponent = body }

        function settle() {
            if (key === shownKey) {
                if (current.sourceComponent !== body)
                    current.sourceComponent = body
                return
            }
            const leaving = current
            const coming = current === first ? second : first
            shownKey = key
            fadeOut.stop()
            fadeIn.stop()
            if (coming.sourceComponent !== null && coming !== leaving)
                coming.sourceComponent = null
            coming.opacity = 0
            coming.sourceComponent = body
            coming.z = 1
            leaving.z = 0
            current = coming
            fadeIn.target = coming
            fadeOut.target = leaving
            fadeIn.start()
            fadeOut.start()
        }

        Loader { id: first; objectName: "collectBodyFirst"; anchors.fill: parent }
        Loader { id: second; objectName: "collectBodySecond"; anchors.fill: parent }
        NumberAnimation { id: fadeIn; property: "opacity"; to: 1; duration: bodyArea.fadeMs; easing.type: Easing.OutCubic }
        NumberAnimation {
            id: fadeOut
            property: "opacity"
            to: 0
            duration: bodyArea.fadeMs
            easing.type: Easing.InCubic
            onFinished: if (target && target !== bodyArea.current) target.sourceComponent = null
        }
    }

    Component {
        id: fullBody
        CashRegisterView {
            state: root.state ? root.state.cashState : null
            onConfirmed: Overlays.closeFrom(root, "full")
            onCancelled: Overlays.dismissFrom(root)
        }
    }
    Component {
        id: busyBody
        Item {
            PosSpinner { anchors.centerIn: parent; width: 32; height: 32; color: Theme.primary }
        }
    }
    Component {
        id: failedBody
        Item {
            PosText { anchors.centerIn: parent; text: L10n.text("splitBillLoadFailed", L10n.revision); color: Theme.inkMuted }
        }
    }
    Component {
        id: splitBody
        SplitBillView {
            state: root.state ? root.state.splitState : null
            onPaidClose: Overlays.closeFrom(root, "paid")
            onBalanceClose: Overlays.closeFrom(root, "balance")
            onQrClose: Overlays.closeFrom(root, "qr")
        }
    }
}
