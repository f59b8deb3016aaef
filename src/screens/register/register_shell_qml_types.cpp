/*
 * Makes PosShellState and PosAiOrb creatable from QML; a static flag turns every call after the
 * first into a no-op.
 */
#include "screens/register/register_shell_qml_types.h"

#include <QQmlEngine>

#include "screens/register/pos_ai_orb.h"
#include "screens/register/pos_shell_state.h"

void registerRegisterShellQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<PosShellState>("Kovra.Register", 1, 0, "PosShellState");
    qmlRegisterType<PosAiOrb>("Kovra.Register", 1, 0, "PosAiOrb");
}
