/*
 * Keeps the back office's order list: its filters, search text, paging and periodic refresh. Each
 * change of a filter ends in reload, which sends the whole set of filters to the admin controller,
 * and the page that comes back is read from the controller, not stored here. The changed signal
 * also rebuilds the card model, so it must follow each change to what is shown. Call start once to
 * load and begin the refresh timer, and dispose on closing; tasks that wait test for both closing
 * and destruction before they go on.
 */
#include "screens/admin/admin_orders_state.h"

#include <QColor>
#include <QLocale>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_order_detail_sheet.h"
#include "screens/admin/admin_order_rules.h"
#include "utils/marketplace_platform_ui.h"
#include "widgets/pos_toast_host.h"

namespace {

QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// The key is what the view hands back to the choose methods, so it stays untranslated while the
// label does not.
QVariantMap chip(const QString &key, const QString &label, bool selected)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("selected"), selected}};
}

// Serves both as the order of the chips and as the list choosePeriod accepts, so a new period
// added here needs its label in periodLabel.
const QStringList &periodKeys()
{
    static const QStringList keys{QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("last_7_days"),
                                  QStringLiteral("all")};
    return keys;
}

} // namespace

AdminOrdersState::Neighbours AdminOrdersState::Neighbours::standard()
{
    Neighbours n;
    // The lambda captures nothing: its arguments live in the coroutine's frame, so the task does
    // not depend on the lambda object while the sheet is open.
    n.openDetail = [](PosAdminController *controller, qint64 orderId, AdminOrderSummary summary) -> QCoro::Task<void> {
        co_await AdminOrderDetailSheet::show(controller, QString::number(orderId), std::move(summary));
    };
    n.now = []() { return QDateTime::currentDateTime(); };
    return n;
}

// Wider than the workflow path, since the filter must also find drafts and closed orders. The list
// order is the chip order.
const QStringList &AdminOrdersState::statusKeys()
{
    static const QStringList keys{QStringLiteral("draft"),     QStringLiteral("pending"),   QStringLiteral("confirmed"),
                                  QStringLiteral("preparing"), QStringLiteral("ready"),     QStringLiteral("delivered"),
                                  QStringLiteral("cancelled"), QStringLiteral("abandoned")};
    return keys;
}

QString AdminOrdersState::periodLabel(const QString &period)
{
    if (period == u"yesterday")
        return t("adminOrdersPeriodYesterday", "Yesterday");
    if (period == u"last_7_days")
        return t("adminOrdersPeriodLast7Days", "Last 7 days");
    if (period == u"all")
        return t("adminOrdersPeriodAll", "All time");
    return t("adminOrdersPeriodToday", "Today");
}

QString AdminOrdersState::paymentLabel(const QString &payment)
{
    if (payment == u"unpaid")
        return t("adminOrdersPaymentUnpaid", "Unpaid");
    if (payment == u"paid")
        return t("adminOrdersPaymentPaid", "Paid");
    return t("adminOrdersPaymentAll", "All payments");
}

AdminOrdersState::AdminOrdersState(PosAdminController *controller, PosController *posController, QObject *parent)
    : AdminOrdersState(controller, posController, Neighbours::standard(), {}, parent)
{
}

AdminOrdersState::AdminOrdersState(PosAdminController *controller, PosController *posController,
                                   Neighbours neighbours, AdminOrdersTimings timings, QObject *parent)
    : QObject(parent), m_controller(controller), m_pos(posController), m_neighbours(std::move(neighbours))
{
    // Each keystroke restarts this one-shot timer, so a burst of typing leads to a single reload
    // after the pause.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(timings.debounce);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (!m_disposed)
            runDetached(reload(1));
    });
    // Repeats, unlike the search timer, but does not run until start().
    m_autoRefresh.setInterval(timings.refresh);
    connect(&m_autoRefresh, &QTimer::timeout, this, &AdminOrdersState::autoRefreshTick);
    // Connected before outside code can connect, so with direct connections the model already
    // holds the new rows when other listeners run.
    connect(this, &AdminOrdersState::changed, this, [this] {
        // The page held answers other filters or another page number: a list of its own.
        QString list;
        // The conditional yields a temporary optional, and binding it to a const reference keeps
        // it alive for the whole if.
        if (const auto &query = m_controller ? m_controller->ordersPageQuery() : std::nullopt) {
            // Joined with a control character so that neighbouring fields stay apart: search "a"
            // with no source differs from no search with source "a". The silent flag is left out,
            // so a background refresh of the same page counts as the same list.
            list = QStringList{query->period, query->payment, query->status.value_or(QString()), query->q,
                               query->source.value_or(QString()), QString::number(query->page)}
                       .join(QChar(0x1f));
        }
        const bool another = list != m_shownList;
        m_shownList = list;
        // True on page 2 of 5, false on page 5 of 5. hasPage() comes first because it also proves
        // the controller is there.
        const bool moreAfter = hasPage() && m_controller->ordersPage()->currentPage < m_controller->ordersPage()->lastPage;
        adminSetRows(m_cardModel, cards(), another, moreAfter);
    });
    // Passes changes on as this object's own signal, which also runs the row update above; after
    // dispose nothing is emitted.
    adminRedrawOn(this, controller, posController, [this] {
        if (!m_disposed)
            emit changed();
    });
}

AdminOrdersState::~AdminOrdersState()
{
    m_disposed = true;
}

// Stopping the timers prevents new reloads, while the flag tells a reload already waiting to end
// without touching the view.
void AdminOrdersState::dispose()
{
    m_disposed = true;
    m_debounce.stop();
    m_autoRefresh.stop();
}

// Falls back to USD until the bootstrap is there, so amounts can be formatted before it.
QString AdminOrdersState::currency() const
{
    if (!m_pos || !m_pos->bootstrap())
        return QStringLiteral("USD");
    return m_pos->bootstrap()->restaurant.defaultCurrency;
}

QVariantList AdminOrdersState::periodChips() const
{
    QVariantList out;
    for (const QString &key : periodKeys())
        out.append(chip(key, periodLabel(key), key == m_period));
    return out;
}

QVariantList AdminOrdersState::paymentChips() const
{
    QVariantList out;
    for (const QString &key : {QStringLiteral("all"), QStringLiteral("unpaid"), QStringLiteral("paid")})
        out.append(chip(key, paymentLabel(key), key == m_payment));
    return out;
}

QVariantList AdminOrdersState::statusChips() const
{
    // The empty key stands for no status filter; chooseStatus turns it back into an empty
    // optional.
    QVariantList out{chip(QString(), t("adminAllStatuses", "All"), !m_status)};
    for (const QString &key : statusKeys())
        out.append(chip(key, key == u"draft" ? t("adminStatusDraftHeld", "Draft (held)") : admin_kit::titleCase(key),
                        m_status == key));
    return out;
}

QVariantList AdminOrdersState::partnerChips() const
{
    QVariantList out;
    if (!m_pos || !m_pos->bootstrap())
        return out;
    for (const MarketplacePlatformInfo &platform : m_pos->bootstrap()->marketplacePlatforms) {
        const QString label = marketplacePlatformDisplayLabel(platform);
        // An empty optional is never equal to a provider, so without a partner filter no chip is
        // selected.
        QVariantMap map = chip(platform.provider, label, m_partner == platform.provider);
        map.insert(QStringLiteral("letter"), marketplacePlatformLetter(label));
        map.insert(QStringLiteral("logo"), [&]() {
            const QString path = admin_orders::partnerLogoPath(platform.provider);
            return path.isEmpty() ? QString() : QStringLiteral("qrc:/") + path;
        }());
        // Both brand colours go along, so the view can choose between them without asking again.
        map.insert(QStringLiteral("colourLight"), QColor::fromRgba(marketplaceBrandColor(platform.provider, false)));
        map.insert(QStringLiteral("colourDark"), QColor::fromRgba(marketplaceBrandColor(platform.provider, true)));
        out.append(map);
    }
    return out;
}

bool AdminOrdersState::hasPage() const
{
    return m_controller && m_controller->ordersPage().has_value();
}

// Describes the list in words: the count and period always, the other filters only when set.
// Twelve paid orders of today read "12 orders  ·  Today  ·  Paid".
QString AdminOrdersState::summary() const
{
    if (!hasPage())
        return {};
    QStringList parts{admin_kit::countText("adminOrdersCount", "1 order", "{n} orders", m_controller->ordersPage()->total),
                      periodLabel(m_period)};
    if (m_payment != u"all")
        parts << paymentLabel(m_payment);
    if (m_status)
        parts << admin_kit::titleCase(*m_status);
    if (m_partner) {
        // The title-cased key is only a stand-by until the partner is found in the bootstrap,
        // whose display label then matches the chip.
        QString label = admin_kit::titleCase(*m_partner);
        if (m_pos && m_pos->bootstrap()) {
            for (const MarketplacePlatformInfo &platform : m_pos->bootstrap()->marketplacePlatforms) {
                if (platform.provider == *m_partner) {
                    label = marketplacePlatformDisplayLabel(platform);
                    break;
                }
            }
        }
        parts << label;
    }
    if (!m_searchText.trimmed().isEmpty())
        parts << t("adminFiltered", "Filtered");
    return parts.join(QStringLiteral("  ·  "));
}

QString AdminOrdersState::autoRefreshText() const
{
    if (!m_lastRefreshed)
        return {};
    return t("adminOrdersAutoRefresh", "Auto-refresh · {time}",
             {{QStringLiteral("time"), QLocale().toString(m_lastRefreshed->time(), QStringLiteral("h:mm AP"))}});
}

QString AdminOrdersState::error() const
{
    return m_controller ? m_controller->errorText() : QString();
}

bool AdminOrdersState::loading() const
{
    return m_controller && m_controller->loadingOrders();
}

// Only a load with no page to show gets the spinner; during a refresh the old cards stay visible.
bool AdminOrdersState::showSpinner() const
{
    return loading() && !hasPage();
}

// Also true when no page has arrived and nothing is loading, so the panel is never left without
// either state.
bool AdminOrdersState::showEmpty() const
{
    return !showSpinner() && (!hasPage() || m_controller->ordersPage()->data.isEmpty());
}

QVariantList AdminOrdersState::cards() const
{
    QVariantList out;
    if (!hasPage())
        return out;
    const QString code = currency();
    for (const AdminOrderSummary &row : m_controller->ordersPage()->data)
        out.append(admin_orders::cardOf(row, code));
    return out;
}

bool AdminOrdersState::showPager() const
{
    return hasPage() && m_controller->ordersPage()->lastPage > 1;
}

QString AdminOrdersState::pageLabel() const
{
    if (!hasPage())
        return {};
    const AdminOrdersPage &page = *m_controller->ordersPage();
    return admin_kit::countText("adminOrdersPageLabel", "Page {page} of {pages} · 1 order",
                                "Page {page} of {pages} · {n} orders", page.total,
                                {{QStringLiteral("page"), QString::number(page.currentPage)},
                                 {QStringLiteral("pages"), QString::number(page.lastPage)}});
}

// Closed while loading, because the next step is counted from the page held and a second press
// would count from the old one.
bool AdminOrdersState::canPrevious() const
{
    return hasPage() && m_controller->ordersPage()->currentPage > 1 && !loading();
}

bool AdminOrdersState::canNext() const
{
    return hasPage() && m_controller->ordersPage()->currentPage < m_controller->ordersPage()->lastPage && !loading();
}

// The number comes from the page received, not the one last asked for, and is 1 before there is
// one.
int AdminOrdersState::heldPage() const
{
    return hasPage() ? int(m_controller->ordersPage()->currentPage) : 1;
}

// Loads at once, as the timer first fires only after a full interval.
void AdminOrdersState::start()
{
    runDetached(reload(1));
    m_autoRefresh.start();
}

void AdminOrdersState::setSearchText(const QString &text)
{
    // The same text during a pending wait must not restart it. Without a pending wait the same
    // text does schedule a new search.
    if (text == m_searchText && m_debounce.isActive())
        return;
    m_searchText = text;
    m_debounce.start(); // restarts a pending one
    emit changed();
}

void AdminOrdersState::submitSearch()
{
    // Stops the pending wait first, or the same search would run a second time when it ends.
    m_debounce.stop();
    runDetached(reload(1));
}

void AdminOrdersState::clearSearch()
{
    m_debounce.stop();
    m_searchText.clear();
    emit changed();
    runDetached(reload(1));
}

void AdminOrdersState::choosePeriod(const QString &key)
{
    if (key == m_period || !periodKeys().contains(key))
        return;
    m_period = key;
    emit changed();
    // Back to page 1, since the old page number belongs to another set of results and may not
    // exist in the new one.
    runDetached(reload(1));
}

void AdminOrdersState::choosePayment(const QString &key)
{
    if (key == m_payment)
        return;
    m_payment = key;
    emit changed();
    runDetached(reload(1));
}

void AdminOrdersState::chooseStatus(const QString &key)
{
    m_status = key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    emit changed();
    runDetached(reload(1));
}

void AdminOrdersState::togglePartner(const QString &provider)
{
    // Choosing the selected partner again clears the filter; choosing another replaces it, so at
    // most one is active.
    m_partner = m_partner == provider ? std::nullopt : std::optional<QString>(provider);
    emit changed();
    runDetached(reload(1));
}

void AdminOrdersState::refresh()
{
    runDetached(reload(1));
}

void AdminOrdersState::previousPage()
{
    if (canPrevious())
        runDetached(reload(heldPage() - 1));
}

void AdminOrdersState::nextPage()
{
    if (canNext())
        runDetached(reload(heldPage() + 1));
}

void AdminOrdersState::openOrder(qint64 orderId)
{
    runDetached(openDetailAsync(orderId));
}

void AdminOrdersState::clearError()
{
    if (m_controller)
        m_controller->clearError();
}

// Skips its turn while the detail is open or a load is running; the repeating timer simply tries
// again later. Unlike refresh(), it stays on the page held.
void AdminOrdersState::autoRefreshTick()
{
    if (m_disposed || m_detailOpen || loading())
        return;
    runDetached(reload(heldPage(), true));
}

// The single way to load the list. Filters are read when it runs, so callers set their member
// first and then call it.
QCoro::Task<void> AdminOrdersState::reload(int page, bool silent)
{
    QPointer<AdminOrdersState> self(this);
    // A chosen partner that the bootstrap no longer lists, or that cannot be looked up without
    // one, is dropped. Otherwise the list would stay filtered with no chip to show or undo it.
    if (m_partner) {
        bool listed = false;
        if (m_pos && m_pos->bootstrap()) {
            for (const MarketplacePlatformInfo &platform : m_pos->bootstrap()->marketplacePlatforms)
                listed = listed || platform.provider == *m_partner;
        }
        if (!listed)
            m_partner.reset();
    }
    if (m_controller) {
        PosAdminController::OrdersQuery query;
        query.page = page;
        query.payment = m_payment;
        query.period = m_period;
        query.q = m_searchText;
        query.silent = silent;
        query.source = m_partner;
        query.status = m_status;
        co_await m_controller->loadOrders(query);
    }
    // The guard must be tested first: if the object is gone, reading m_disposed would touch freed
    // memory.
    if (!self || m_disposed)
        co_return;
    m_lastRefreshed = m_neighbours.now ? m_neighbours.now() : QDateTime::currentDateTime();
    emit changed();
}

QCoro::Task<void> AdminOrdersState::openDetailAsync(qint64 orderId)
{
    QPointer<AdminOrdersState> self(this);
    // A copy of the row, because a reload during the wait may replace the page it came from. An id
    // that is not on the held page opens nothing.
    std::optional<AdminOrderSummary> summary;
    if (hasPage()) {
        for (const AdminOrderSummary &row : m_controller->ordersPage()->data) {
            if (row.id == orderId)
                summary = row;
        }
    }
    if (!summary || !m_neighbours.openDetail)
        co_return;
    // Holds back the automatic refresh until the detail closes.
    m_detailOpen = true;
    emit changed();
    co_await m_neighbours.openDetail(m_controller, orderId, *summary);
    if (!self || m_disposed)
        co_return;
    m_detailOpen = false;
    emit changed();
    // The detail may have changed the order, so the same page is fetched again silently, keeping
    // the user's place.
    co_await reload(heldPage(), true);
}

// For callers such as button handlers that cannot await; the task is moved on because it has a
// single owner.
void AdminOrdersState::runDetached(QCoro::Task<void> task)
{
    runPosTaskShowingErrors(std::move(task));
}
