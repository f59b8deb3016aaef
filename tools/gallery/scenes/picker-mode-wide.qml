import QtQuick
import "qrc:/screens"

// The workspace picker for a manager with every right, after a refused mode.
ModePickerScreen {
    anchors.fill: parent
    preview: QtObject {
        property bool workspacePending: true
        property bool refreshing: false
        property string errorMessage: "Kitchen Display access is not available for this location. Choose another permitted workspace or ask an owner to check your permissions."
        property bool showRegister: true
        property bool showWaiter: true
        property bool showKitchen: true
        property bool showManage: true
        property bool showReports: true
        property string brandName: "Spice Route"
        property string serverUrl: ""
        property string restaurantLogoUrl: ""
        property string heroSubtitle: "Koramangala"
        property string signedInName: "Asha Rao"
        property string statusLetter: "A"
        function selectMode(mode) {}
        function refreshAccess() {}
        function openManage() {}
        function openReports() {}
        function signOut() {}
    }
}
