/*
 * Opens the two shift dialogs through one helper and registers the QML types of the shift and
 * report screens. Each show() makes a state object without a parent, prepares it and hands it to
 * the helper, which gives it to the QML as `state`, waits for the overlay's answer and releases
 * it. The registration has to run before QML that uses these types is loaded.
 */
#include "screens/shift/shift_dialogs.h"

#include <QQmlEngine>
#include <QUrl>

#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/catalog_qml_types.h"
#include "screens/reports/day_end_reports.h"
#include "screens/reports/pos_sales_insights_card_state.h"
#include "screens/reports/pos_view_reports_page_state.h"
#include "screens/shift/pos_shift_forms.h"
#include "widgets/pos_overlay_presenter.h"

namespace {
const PosOverlayBarrier shiftBarrier{0.5, false};

// Takes over the state: it is freed when the overlay answers, so a caller must not touch it after
// this returns.
template<typename State>
QCoro::Task<bool> showShiftDialog(State *state, const char *url)
{
    std::function<void(std::function<void(bool)>)> start = [state, url](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(
            PosOverlayForm::dialog, QUrl(QString::fromLatin1(url)),
            {{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}}, 0, true,
            [state, deliver](const std::optional<QVariant> &answer) {
                // Disposed before the deletion, which waits for the event loop: a request may
                // still be running on the state.
                state->dispose();
                state->deleteLater();
                // Closing without an answer counts as false, the same as an answer of false.
                deliver(answer && answer->toBool());
            },
            shiftBarrier);
    };
    const bool done = co_await awaitSheetAnswer<bool>(std::move(start));
    co_return done;
}
} // namespace

QCoro::Task<bool> PosOpenShiftDialog::show(PosController *controller)
{
    auto *state = new PosOpenShiftFormState();
    state->setDialog(true);
    state->setController(controller);
    const bool done = co_await showShiftDialog(state, "qrc:/screens/shift/PosOpenShiftDialog.qml");
    co_return done;
}

QCoro::Task<bool> PosCloseShiftDialog::show(PosController *controller)
{
    auto *state = new PosCloseShiftDialogState();
    state->setController(controller);
    // Needs the controller set above; the request starts before the overlay is opened.
    state->load();
    const bool done = co_await showShiftDialog(state, "qrc:/screens/shift/PosCloseShiftDialog.qml");
    co_return done;
}

void registerShiftAndReportsQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerCatalogQmlTypes(); // the summary card's figures of one width
    const char *uri = "Kovra.Reports";
    qmlRegisterType<PosOpenShiftFormState>(uri, 1, 0, "PosOpenShiftFormState");
    // QML may name this type but not create it, since show() has to set the controller and start
    // the load.
    qmlRegisterUncreatableType<PosCloseShiftDialogState>(uri, 1, 0, "PosCloseShiftDialogState",
                                                         QStringLiteral("Made by PosCloseShiftDialog::show"));
    qmlRegisterType<DayEndReportsState>(uri, 1, 0, "DayEndReportsState");
    qmlRegisterType<DayEndReportsOpener>(uri, 1, 0, "DayEndReportsOpener");
    qmlRegisterType<PosViewReportsPageState>(uri, 1, 0, "PosViewReportsPageState");
    qmlRegisterType<PosSalesInsightsCardState>(uri, 1, 0, "PosSalesInsightsCardState");
}
