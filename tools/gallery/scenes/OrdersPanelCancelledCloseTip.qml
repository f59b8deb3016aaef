import QtQuick
import ".."

// The orders panel on the cancelled tab with the pointer resting on its close button.
OrdersPanelScene {}
