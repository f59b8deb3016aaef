import QtQuick
import "qrc:/widgets"

PosAuthScaffold {
    anchors.fill: parent
    title: "Staff sign-in"
    headline: "KOVRA POS"
    fallbackText: "Spice Route"
    restaurantLogoUrl: "missing-logo.png"
    heroPanel: Component {
        Rectangle {
            property color accent
            property string headline
            color: "#1E293B"
            PosText { anchors.centerIn: parent; text: "Hero panel (sign-in screens)"; color: "white"; font.pixelSize: 18; font.weight: 800 }
        }
    }
    PosSurfaceCard {
        padding: 24
        Column {
            spacing: 12
            width: 360
            PosText { text: "Sign in"; font.pixelSize: 22; font.weight: 800 }
            PosText { width: parent.width; text: "Use your staff e-mail and password."; color: Theme.inkMuted; wrapMode: Text.Wrap }
            PosPrimaryButton { width: parent.width; text: "Continue"; shadow: true; action: function() {} }
        }
    }
}
