import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Language" over three offered languages; Hindi has no server name.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosLanguagePickerDialog { anchors.fill: parent; locale: PosLocaleController }
}
