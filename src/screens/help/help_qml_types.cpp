/*
 * Registers the state classes of the help page and the about and legal sheets in one QML module,
 * so their QML files can create them.
 */
#include "screens/help/help_qml_types.h"

#include <QQmlEngine>

#include "screens/help/pos_about_sheets.h"
#include "screens/help/pos_help_page_state.h"

void registerHelpQmlTypes()
{
    // A repeated call returns here instead of registering the types again.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Settings";
    qmlRegisterType<PosHelpPageState>(uri, 1, 0, "PosHelpPageState");
    qmlRegisterType<PosAboutSheetState>(uri, 1, 0, "PosAboutSheetState");
    qmlRegisterType<PosLegalSheetState>(uri, 1, 0, "PosLegalSheetState");
}
