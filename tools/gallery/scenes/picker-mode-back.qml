import QtQuick
import "qrc:/screens"

// The workspace picker reached through "Change work mode": Back leads to the mode left.
ModePickerScreen {
    anchors.fill: parent
    preview: QtObject {
        property bool canGoBack: true
        property bool workspacePending: false
        property bool refreshing: false
        property string errorMessage: ""
        property bool showRegister: true
        property bool showWaiter: true
        property bool showKitchen: false
        property bool showManage: true
        property bool showReports: false
        property string brandName: "Kovra Bistro"
        property string serverUrl: ""
        property string restaurantLogoUrl: ""
        property string heroSubtitle: "Main Street"
        property string signedInName: "Sam Rivera"
        property string statusLetter: "S"
        function selectMode(mode) {}
        function refreshAccess() {}
        function openManage() {}
        function openReports() {}
        function signOut() {}
        function goBack() {}
    }
}
