/*
 * Lets QML documents create the register's state objects as elements. It has to run before a
 * document importing the module is loaded, because the import is resolved then.
 */
#include "screens/register/more/register_controls_qml_types.h"

#include <QQmlEngine>

#include "screens/register/header/pos_register_app_bar_state.h"
#include "screens/register/header/pos_shift_control_state.h"
#include "screens/register/more/pos_mobile_settings_page_state.h"
#include "screens/register/more/pos_register_actions.h"
#include "screens/register/more/pos_settings_overview_state.h"
#include "screens/register/workspace/pos_register_workspace_state.h"

void registerRegisterControlsQmlTypes()
{
    // QML type registration belongs to the process, not to one engine, so one flag for the whole
    // process is enough.
    static bool done = false;
    if (done)
        return;
    done = true;
    // QML imports must spell this name exactly.
    const char *uri = "Kovra.RegisterControls";
    qmlRegisterType<PosRegisterActions>(uri, 1, 0, "PosRegisterActions");
    qmlRegisterType<PosRegisterAppBarState>(uri, 1, 0, "PosRegisterAppBarState");
    qmlRegisterType<PosShiftControlState>(uri, 1, 0, "PosShiftControlState");
    qmlRegisterType<PosMobileSettingsPageState>(uri, 1, 0, "PosMobileSettingsPageState");
    qmlRegisterType<PosSettingsOverviewState>(uri, 1, 0, "PosSettingsOverviewState");
    qmlRegisterType<PosRegisterWorkspaceState>(uri, 1, 0, "PosRegisterWorkspaceState");
}
