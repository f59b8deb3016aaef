import QtQuick
import "qrc:/screens"

// The lock screen with four digits entered, without a register controller.
LockScreen {
    anchors.fill: parent
    Component.onCompleted: {
        for (const digit of ["2", "4", "6", "8"])
            lock.append(digit)
    }
}
