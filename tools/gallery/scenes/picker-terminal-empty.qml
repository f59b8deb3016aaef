import QtQuick
import "qrc:/screens"

// A branch without terminals: the placeholder and Continue without terminal.
TerminalPickerScreen {
    anchors.fill: parent
    preview: QtObject {
        property var terminalRows: []
        property bool hasTerminals: false
        property string branchName: ""
        property string brandName: "KOVRA POS"
        property string serverUrl: ""
        property string restaurantLogoUrl: ""
        property string heroSubtitle: ""
        property string signedInName: "Asha Rao"
        property string statusLetter: "A"
        function chooseTerminal(index) {}
        function continueWithoutTerminal() {}
        function signOut() {}
    }
}
