#pragma once

#include <QPointer>

#include <QCoroTask>

class PosController;
class PrinterStatusService;

// Where printer setup opens and what it works with.
struct PrinterSetupContext
{
    QPointer<PrinterStatusService> status;
    QPointer<PosController> controller;
    qreal windowWidth = 0;

    // The services the window's overlay host publishes ("PrinterStatusService",
    // "PosController") and the width of the application window.
    static PrinterSetupContext fromOverlayHost();
};

// Opens printer setup: a dialog on windows at least 700 px wide, a full page
// on narrower ones. Completes when it has closed and the printer status has
// been checked again (with a Bluetooth scan).
class PrinterSetupScreen
{
public:
    static constexpr qreal dialogMinWidth = 700;

    static bool dialogModeFor(qreal windowWidth) { return windowWidth >= dialogMinWidth; }
    static QCoro::Task<void> open(PrinterSetupContext context);
    static QCoro::Task<void> open() { return open(PrinterSetupContext::fromOverlayHost()); }
};
