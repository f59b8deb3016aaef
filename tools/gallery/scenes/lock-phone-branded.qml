import QtQuick
import "qrc:/screens"

// The lock screen on a 412 x 915 phone for a restaurant with its own logo and
// a powered-by line: the whole card and "Powered by" stay in the window.
LockScreen {
    anchors.fill: parent
    restaurantLogoUrl: "qrc:/assets/images/app_logo.png"
    branding: ({ "name": "KOVRA POS", "name_visible": true, "logo_width": 40,
                 "powered_by_visible": true, "powered_by_text": "Powered by" })
    Component.onCompleted: {
        for (const digit of ["2", "4", "6"])
            lock.append(digit)
    }
}
