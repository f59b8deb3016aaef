import QtQuick
import "qrc:/screens"

// The register picker of a branch with three terminals, one without a name.
TerminalPickerScreen {
    anchors.fill: parent
    preview: QtObject {
        property var terminalRows: [{ code: "T1", name: "Front counter" }, { code: "T2", name: "Bar" },
                                    { code: "DRIVE-3", name: "" }]
        property bool hasTerminals: true
        property string branchName: "Koramangala"
        property string brandName: "Spice Route"
        property string serverUrl: ""
        property string restaurantLogoUrl: ""
        property string heroSubtitle: "Koramangala"
        property string signedInName: "Asha Rao"
        property string statusLetter: "A"
        function chooseTerminal(index) {}
        function continueWithoutTerminal() {}
        function signOut() {}
    }
}
