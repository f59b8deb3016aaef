/*
 * Makes the three picker state classes creatable from QML under one module name and version.
 */
#include "screens/picker_qml_types.h"

#include <QQmlEngine>

#include "screens/context_picker_state.h"
#include "screens/mode_picker_state.h"
#include "screens/terminal_picker_state.h"

void registerPickerQmlTypes()
{
    static bool done = false;
    // Later calls stop here, so each type is registered once per process.
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Screens";
    qmlRegisterType<ContextPickerState>(uri, 1, 0, "ContextPickerState");
    qmlRegisterType<ModePickerState>(uri, 1, 0, "ModePickerState");
    qmlRegisterType<TerminalPickerState>(uri, 1, 0, "TerminalPickerState");
}
