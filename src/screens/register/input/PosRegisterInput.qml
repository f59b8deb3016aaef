import QtQuick
import Kovra.Input

// The register screen's key bindings, keyboard-wide handlers, wedge scanner
// and scan dispatch. Zero-size; the shell hands it its key presses
// (handleKey), Enter in the menu search (submitSearch) and the Scan chip
// (openScanToPrint). Every rule is in PosRegisterInputState.
Item {
    id: root
    objectName: "registerInput"
    width: 0
    height: 0

    property QtObject shell: null
    property QtObject controller: typeof PosController !== "undefined" ? PosController : null
    property Item searchRoot: parent
    property QtObject printJobs: typeof PrintJobCoordinator !== "undefined" ? PrintJobCoordinator : null
    property QtObject printerStatus: typeof PrinterStatusService !== "undefined" ? PrinterStatusService : null
    property QtObject kitchen: typeof KitchenController !== "undefined" ? KitchenController : null
    property QtObject scannerStatus: typeof ScannerConnectionService !== "undefined" ? ScannerConnectionService : null
    readonly property alias state: inputState

    function handleKey(event) {
        event.accepted = inputState.handleKey(event.key, event.modifiers, event.text, event.isAutoRepeat)
    }
    function submitSearch(text, catalogView) { inputState.submitSearch(text, catalogView) }
    function openScanToPrint() { inputState.openScanToPrint() }

    PosRegisterInputState {
        id: inputState
        shell: root.shell
        controller: root.controller
        searchRoot: root.searchRoot
        printJobs: root.printJobs
        printerStatus: root.printerStatus
        kitchen: root.kitchen
        scannerStatus: root.scannerStatus
    }

    Component.onCompleted: inputState.start()
    Component.onDestruction: inputState.dispose()
}
