import QtQuick
import Kovra.Kit
import Kovra.Settings
import "qrc:/widgets"

// "About": the emblem, the product and its version, and the two legal sheets.
PosSheetFrame {
    id: root
    objectName: "aboutSheet"
    property url emblemSource: "qrc:/assets/images/app_emblem.png"

    PosAboutSheetState { id: about }

    icon: "info_outline"
    title: "About"
    subtitle: "Version " + about.versionLabel

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 72; height: 72; radius: 18
        color: "white"
        border.width: 1
        border.color: "#E2E8F0"
        Image {
            id: emblem
            objectName: "aboutEmblem"
            anchors.fill: parent
            anchors.margins: 8
            source: root.emblemSource
            sourceSize.width: 128
            sourceSize.height: 128
            fillMode: Image.PreserveAspectFit
            visible: status === Image.Ready
        }
        PosIcon {
            objectName: "aboutEmblemFallback"
            anchors.centerIn: parent
            visible: emblem.status !== Image.Ready
            width: 32; height: 32
            name: "point_of_sale"
            color: Theme.ink
        }
    }
    PosText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "KOVRA POS"
        font.pixelSize: 22
        font.weight: Font.Black
    }
    PosText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "Version " + about.versionLabel
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.inkMuted
    }
    PosText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: "The register for orders, payments, kitchen tickets, and the menu."
        font.pixelSize: 14
        color: Theme.inkMuted
        wrapMode: Text.Wrap
    }
    PosAboutSheetLink {
        objectName: "aboutTerms"
        icon: "article"
        title: "Terms & conditions"
        subtitle: "How this register is meant to be used"
        onClicked: about.openLegal("terms")
    }
    PosAboutSheetLink {
        objectName: "aboutPrivacy"
        icon: "privacy_tip"
        title: "Privacy policy"
        subtitle: "What the register stores and sends"
        onClicked: about.openLegal("privacy")
    }
}
