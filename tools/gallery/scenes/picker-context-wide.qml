import QtQuick
import "qrc:/screens"

// The location picker for a user with two restaurants; the second branch is chosen.
// Branded: the branch's data has loaded, with the restaurant's logo and a powered-by line.
ContextPickerScreen {
    id: screen
    property bool branded: false
    anchors.fill: parent
    Component.onCompleted: {
        if (branded)
            branding = { "name": "KOVRA POS", "name_visible": true, "logo_width": 40,
                         "powered_by_visible": true, "powered_by_text": "Powered by" }
    }
    preview: QtObject {
        property int selectedRestaurantId: 1
        property int selectedBranchId: 11
        property bool busy: false
        property bool canContinue: true
        property bool canGoBack: true
        property bool backLeadsToWorkspaces: true
        property bool listsRestaurants: true
        property var restaurantRows: [{ id: 1, name: "Spice Route" }, { id: 2, name: "Harbour Grill" }]
        property var branchRows: [{ id: 10, name: "Indiranagar", isDefault: true },
                                  { id: 11, name: "Koramangala", isDefault: false }]
        property string shownRestaurantName: "Spice Route"
        property string subtitle: "Select the restaurant and branch for Register POS."
        property string footer: "Choose where you will use Register POS today."
        property string titlePrefix: "Register POS · "
        property string brandName: "Spice Route"
        property string serverUrl: ""
        property string restaurantLogoUrl: screen.branded ? "qrc:/assets/images/app_logo.png" : ""
        property string heroSubtitle: "Koramangala"
        property string signedInName: "Asha Rao"
        property string statusLetter: "A"
        function chooseRestaurant(id) { selectedRestaurantId = id }
        function chooseBranch(id) { selectedBranchId = id }
        function continueToNext() {}
        function signOut() {}
        function goBack() {}
    }
}
