/*
 * Opens the printer setup page as an overlay and turns its closing into something a coroutine can
 * await. The context comes from the overlay host's QML engine and the current window; open() gives
 * a new state object to the QML page, starts it and suspends until the close callback answers.
 * Only then is the printer status checked again.
 */
#include "screens/printer_setup/printer_setup_screen.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include "providers/pos_controller.h"
#include "screens/payment/sheet_await.h"
#include "screens/printer_setup/printer_setup_screen_state.h"
#include "services/printing/printer_status_service.h"
#include "widgets/pos_overlay_presenter.h"

PrinterSetupContext PrinterSetupContext::fromOverlayHost()
{
    PrinterSetupContext context;
    // With no QML engine both pointers stay null, and the page still opens.
    if (auto *engine = qobject_cast<QQmlEngine *>(PosOverlayPresenter::instance()->scriptEngine())) {
        QQmlContext *root = engine->rootContext();
        context.status = qobject_cast<PrinterStatusService *>(
            root->contextProperty(QStringLiteral("PrinterStatusService")).value<QObject *>());
        context.controller =
            qobject_cast<PosController *>(root->contextProperty(QStringLiteral("PosController")).value<QObject *>());
    }
    QWindow *window = QGuiApplication::focusWindow();
    // No window has the focus while the application is inactive, so the first visible Quick window
    // is measured instead; with none the width is 0, which gives the full page.
    if (!window) {
        for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
            if (candidate->isVisible() && qobject_cast<QQuickWindow *>(candidate)) {
                window = candidate;
                break;
            }
        }
    }
    context.windowWidth = window ? window->width() : 0;
    return context;
}

QCoro::Task<void> PrinterSetupScreen::open(PrinterSetupContext context)
{
    QPointer<PrinterStatusService> status = context.status;
    // Created without a parent, so the close callback below has to delete it.
    auto *state = new PrinterSetupScreenState(dialogModeFor(context.windowWidth), context.status, context.controller);
    std::function<void(std::function<void(bool)>)> start = [state](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(
            PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/screens/printer_setup/PrinterSetupScreen.qml")),
            {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
            [state, deliver](const std::optional<QVariant> &) {
                state->close();
                state->deleteLater();
                deliver(true);
            });
        state->start();
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
    // The service may have been destroyed while the page stood open.
    if (status)
        co_await status->refresh(true);
}
