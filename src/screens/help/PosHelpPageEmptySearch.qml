import QtQuick
import Kovra.Kit
import "qrc:/widgets"

PosText {
    objectName: "helpNoMatch"
    text: "No topic matches that search."
    color: Theme.inkMuted
    wrapMode: Text.Wrap
    topPadding: 8
}
