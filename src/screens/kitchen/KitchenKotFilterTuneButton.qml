import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Opens the KOT filter order dialog.
PosIconButton {
    id: root
    objectName: "kotFilterTune"
    property bool compact: false
    property var filters: null
    width: compact ? 32 : 40
    height: width
    icon: "tune"
    iconSize: compact ? 18 : 22
    color: Theme.inkMuted
    tooltip: filters ? filters.tuneTooltip : ""
    onClicked: if (filters) filters.openFilterOrder()
}
