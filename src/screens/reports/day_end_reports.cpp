/*
 * Lists the day-end reports, keeps the sheet's view or print mode, and runs prints from it.
 * Opening goes from DayEndReportsOpener through openFor and open to show, which creates the state,
 * hands it to the QML sheet and deletes it on closing. A print goes from print to printAsync and
 * on to the callback given to show, or to the register actions when there is none. The printing
 * key is set for the length of each run, and changed tells QML when it starts and ends.
 */
#include "screens/reports/day_end_reports.h"
#include "screens/reports/report_tasks.h"

#include <QUrl>
#include <QVariantMap>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/more/pos_register_actions.h"
#include "widgets/pos_overlay_presenter.h"

namespace {
QString reportText(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}
} // namespace

QList<DayEndReportType> dayEndReportTypes()
{
    // Built anew on each call rather than kept, so the titles and descriptions are looked up in
    // the translation store each time.
    return {
        {QStringLiteral("summary"), reportText("reportsSalesSummary", "Sales summary"),
         reportText("reportsSalesSummaryDesc", "Orders, items sold, average ticket, tax, tips, and discounts."),
         QStringLiteral("dashboard")},
        {QStringLiteral("consolidated"), reportText("reportsTerminalConsolidated", "Terminal bill consolidated"),
         reportText("reportsTerminalConsolidatedDesc", "Payment method totals with grand total for today."),
         QStringLiteral("payments")},
        {QStringLiteral("item"), reportText("reportsItemWise", "Item wise report"),
         reportText("reportsItemWiseDesc", "Item codes, quantities sold, and sales amount."),
         QStringLiteral("list")},
        {QStringLiteral("category"), reportText("reportsCategoryWise", "Category wise"),
         reportText("reportsCategoryWiseDesc", "Quantity and sales total by menu category."), QStringLiteral("folder_open")},
        {QStringLiteral("order_type"), reportText("reportsOrderType", "Order type"),
         reportText("reportsOrderTypeDesc", "Dine-in, takeaway, and delivery sales with order counts."),
         QStringLiteral("restaurant")},
        {QStringLiteral("channel"), reportText("reportsSalesChannel", "Sales channel"),
         reportText("reportsSalesChannelDesc", "POS, kiosk, online, and other channel totals."), QStringLiteral("storefront")},
        {QStringLiteral("tax"), reportText("reportsTaxSummary", "Tax summary"),
         reportText("reportsTaxSummaryDesc", "Collected tax by rate/name with period totals."), QStringLiteral("local_offer")},
    };
}

DayEndReportsState::DayEndReportsState(QObject *parent) : QObject(parent) {}

DayEndReportsState::~DayEndReportsState() = default;

QVariantList DayEndReportsState::types() const
{
    QVariantList list;
    // QML reads the entries by these names, so renaming a map key here also means changing the
    // sheet.
    for (const DayEndReportType &t : dayEndReportTypes())
        list << QVariantMap{{QStringLiteral("key"), t.key},
                            {QStringLiteral("title"), t.title},
                            {QStringLiteral("description"), t.description},
                            {QStringLiteral("icon"), t.icon}};
    return list;
}

void DayEndReportsState::setSidePanel(bool on)
{
    if (m_sidePanel == on)
        return;
    m_sidePanel = on;
    emit changed();
}

void DayEndReportsState::setMode(const QString &mode)
{
    // Anything but exactly "print" counts as "view", so an unknown or empty mode cannot be stored.
    const QString m = mode == u"print" ? mode : QStringLiteral("view");
    if (m_mode == m)
        return;
    m_mode = m;
    emit changed();
}

PosRegisterActions *DayEndReportsState::actions() const
{
    // Null when the actions object has been destroyed or is of another type.
    return qobject_cast<PosRegisterActions *>(m_actions.data());
}

void DayEndReportsState::setActions(PosRegisterActions *actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    emit changed();
}

QCoro::Task<bool> DayEndReportsState::printAsync(QString key)
{
    // A request made during a running print is dropped with false, not queued.
    if (printing())
        co_return false;
    // A local copy, so the callable outlives the wait even if the state is destroyed during the
    // print.
    DayEndPrint print = m_print;
    if (!print) {
        QPointer<PosRegisterActions> actions = this->actions();
        print = [actions](QString type) -> QCoro::Task<void> {
            // Throwing makes the missing actions come out as a failed print; a plain return would
            // end in printed() and a result of true.
            if (!actions)
                throw std::runtime_error("Printing is not set up here.");
            co_await actions->printThermalReport(std::move(type));
        };
    }
    // Set before the wait, so QML can show which report is running.
    m_printingKey = key;
    emit changed();
    QPointer<DayEndReportsState> self(this);
    try {
        co_await print(key);
    } catch (...) {
        // The sheet may have been closed during the print, which deletes the state. The key is
        // cleared before the exception goes on, so that a failed print does not leave the state
        // busy.
        if (self) {
            self->m_printingKey.clear();
            emit self->changed();
        }
        throw;
    }
    if (self) {
        emit self->printed();
        // Checked a second time because a handler of printed() may itself destroy the state. The
        // key is still set while that signal is handled.
        if (self) {
            self->m_printingKey.clear();
            emit self->changed();
        }
    }
    co_return true;
}

void DayEndReportsState::print(const QString &key)
{
    runReportTask(printAsync(key));
}

void DayEndReportsSheet::show(DayEndPrint onPrint, std::function<void()> closed)
{
    // Created without a parent, so the closing callback below is what frees it.
    auto *state = new DayEndReportsState();
    state->setPrint(std::move(onPrint));
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)}};
    showPosOverlay(QUrl(QStringLiteral("qrc:/screens/reports/DayEndReportsSheet.qml")), properties, 440,
                   [state, closed = std::move(closed)](const std::optional<QVariant> &) {
                       // Deferred deletion lets the closing sheet finish with the state before it
                       // goes; closed runs first, while the object still exists.
                       state->deleteLater();
                       if (closed)
                           closed();
                   },
                   false);
}

QCoro::Task<void> DayEndReportsSheet::open(DayEndPrint onPrint)
{
    // Adapts show to a wait: its closed callback delivers true, whatever was or was not printed
    // meanwhile.
    std::function<void(std::function<void(bool)>)> start = [onPrint](std::function<void(bool)> deliver) {
        show(onPrint, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

void DayEndReportsOpener::open(PosController *controller)
{
    runReportTask(DayEndReportsSheet::openFor(controller));
}

QCoro::Task<void> DayEndReportsSheet::openFor(PosController *controller)
{
    // Shared between this coroutine and the print callback, so a print still running when the
    // sheet closes does not lose its actions object.
    auto actions = std::make_shared<PosRegisterActions>();
    actions->setController(controller);
    DayEndPrint print = [actions](QString type) { return actions->printThermalReport(std::move(type)); };
    co_await open(std::move(print));
    // Reached only after the sheet has closed, as the actions must stay usable while reports can
    // be printed from it.
    actions->dispose();
}
