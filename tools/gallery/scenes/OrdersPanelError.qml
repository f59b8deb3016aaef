import QtQuick
import ".."

OrdersPanelScene {}
