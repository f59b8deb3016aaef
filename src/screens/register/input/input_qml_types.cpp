/*
 * Exposes the input state classes and the shared bar rules to QML under one module name and
 * version.
 */
#include "screens/register/input/input_qml_types.h"

#include <QQmlEngine>

#include "screens/register/input/listening_bars.h"
#include "screens/register/input/pos_register_input_state.h"
#include "screens/register/input/pos_voice_search_state.h"

void registerInputQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    // Set before registering, so a repeated call returns early and registers nothing twice.
    done = true;
    const char *uri = "Kovra.Input";
    qmlRegisterType<PosRegisterInputState>(uri, 1, 0, "PosRegisterInputState");
    qmlRegisterType<PosVoiceSearchState>(uri, 1, 0, "PosVoiceSearchState");
    qmlRegisterSingletonInstance(uri, 1, 0, "ListeningBars", PosListeningBarsRules::instance());
}
