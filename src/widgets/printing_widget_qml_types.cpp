/*
 * Makes the printing widgets' state objects available to QML under one module name; a static flag
 * lets the first call through and makes later ones return at once.
 */
#include "widgets/printing_widget_qml_types.h"

#include <QQmlEngine>

#include "widgets/kot_print_failure_host.h"
#include "widgets/pos_hardware_status.h"
#include "widgets/pos_scan_to_print_dialog.h"

void registerPrintingWidgetQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Printing";
    qmlRegisterType<KotPrintFailureHostState>(uri, 1, 0, "KotPrintFailureHostState");
    // QML can name this type and bind to an instance but not create one; trying to gives the text
    // below as the error.
    qmlRegisterUncreatableType<KotPrintFailureDialogState>(uri, 1, 0, "KotPrintFailureDialogState",
                                                           QStringLiteral("Made by KotPrintFailureHostState"));
    qmlRegisterType<PosPrinterWarningButtonState>(uri, 1, 0, "PosPrinterWarningButtonState");
    qmlRegisterType<PosScanToPrintDialogState>(uri, 1, 0, "PosScanToPrintDialogState");
}
