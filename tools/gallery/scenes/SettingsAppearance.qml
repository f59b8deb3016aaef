import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Appearance" with the stored mode System and the category bar on the left.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosAppearancePickerDialog { anchors.fill: parent; theme: PosThemeController }
}
