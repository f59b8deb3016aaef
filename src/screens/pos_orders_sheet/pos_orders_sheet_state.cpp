/*
 * Drives the orders sheet: picks a tab and filter, fetches rows, and derives the labels, colours
 * and paging text the view shows. Options are applied first, then load() fills the rows, metadata
 * and error and emits changed(), whose constructor-made slot refreshes the held count and the row
 * model. Server pages pass a client-side filter that also counts what it removed, and the range
 * text subtracts those counts. User actions, both timers and a return to the foreground share the
 * one load path, where a generation number decides which result is kept.
 */
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "theme/pos_theme.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/marketplace_platform_ui.h"

namespace {

using namespace std::chrono_literals;

constexpr QRgb heldAmber = 0xFFD97706;
constexpr QRgb cancelledRose = 0xFFBE123C;

QString text(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QLatin1String(key), QString::fromUtf8(english), params);
}

// Used when a reply has no metadata: a single page of nothing, which hides the paging bar and
// reads as "0–0 of 0".
QJsonObject startMeta()
{
    return QJsonObject{{"current_page", 1}, {"last_page", 1}, {"total", 0}, {"from", 0}, {"to", 0}};
}

QString lowerTrimmed(const QJsonValue &value)
{
    return json::textFormOr(value).trimmed().toLower();
}

// The first of the keys that holds a non-empty text, trimmed and lower-cased.
QString firstChannel(const QJsonObject &order, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString value = lowerTrimmed(order.value(QLatin1String(key)));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Ids that go to the server as its filter argument. "online" is not among them: selectPill() and
// applyOptions() turn it into "today" plus the m_onlineOnly flag.
bool isServerFilter(const QString &id)
{
    return id == u"today" || id == u"unpaid" || id == u"floor" || id == u"all";
}

// Accepts JSON numbers only: a missing key, null or the string "3" gives nullopt, so callers
// choose their own fallback.
std::optional<int> metaNumber(const QJsonObject &meta, const char *key)
{
    const QJsonValue value = meta.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    return int(value.toDouble());
}

} // namespace

PosOrdersSheetState::PosOrdersSheetState(PosController *controller, PrintJobCoordinator *printJobs,
                                         PosOrdersSheetOptions options, PosOrdersSheetNeighbours neighbours,
                                         PosOrdersSheetTimings timings, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_printJobs(printJobs)
    , m_options(std::move(options))
    , m_neighbours(std::move(neighbours))
    , m_timings(timings)
    , m_meta(startMeta())
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this]() {
        if (m_shown)
            startDetached(load(m_retryPage));
    });
    m_refreshTimer.setInterval(m_timings.refresh);
    connect(&m_refreshTimer, &QTimer::timeout, this, &PosOrdersSheetState::onRefreshTick);
    if (controller)
        connect(controller, &PosController::changed, this, &PosOrdersSheetState::changed);
    // Connected in the constructor, ahead of outside listeners: Qt runs direct slots in connection
    // order, so those listeners find the held count and the row model up to date.
    connect(this, &PosOrdersSheetState::changed, this, [this]() {
        ++m_revision;
        syncHeldCount();
        QList<QVariantMap> rows;
        for (const QJsonObject &row : m_rows)
            rows.append({{QStringLiteral("order"), row.toVariantMap()}, {QStringLiteral("key"), actionKey({}, row)}});
        // m_rowsList names the list the rows belong to, query and page included for server lists;
        // m_shownList names the one in the model. A different name replaces the rows outright,
        // while the same name, as after a timed refresh, updates them. The flag tells whether a
        // later page exists: true on page 2 of 5, false on 5 of 5.
        if (m_rowsList != m_shownList) {
            m_shownList = m_rowsList;
            m_rowModel.replaceRows(rows);
        } else {
            // Orders that came above push the last ones of a page onto the next.
            m_rowModel.setRows(rows, !isHeldTab() && m_page < metaNumber(m_meta, "last_page").value_or(1));
        }
    });
}

// The Held badge counts what the Held list shows: its rows once loaded there,
// elsewhere the register's last count of the same list, so a ticket resumed,
// paid or cleared meanwhile leaves the badge too.
void PosOrdersSheetState::syncHeldCount()
{
    if (isHeldTab()) {
        // During a load the rows may still belong to another tab, so the previous count stays.
        if (!m_loading)
            m_heldCount = int(m_rows.size());
        return;
    }
    if (m_controller)
        m_heldCount = m_controller->heldOrderCount();
}

PosOrdersSheetState::~PosOrdersSheetState()
{
    dispose();
}

// Call once, after construction; a second call would connect the application signal again. Options
// come first because load() reads the tab, filter and source they set. When cached held rows are
// already on screen the first load is silent, so they stay without a loading state.
void PosOrdersSheetState::start()
{
    const bool showedCache = applyOptions();
    startDetached(load(std::nullopt, showedCache));
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &PosOrdersSheetState::onApplicationStateChanged);
    }
    m_refreshTimer.start();
}

// Fills the sheet from given data without a request or a timer. Held rows are taken as they are;
// other rows pass the same client filter as a server reply, and their removed count is stored
// under the metadata's page, or m_page if it names none, but at least 1.
void PosOrdersSheetState::showSnapshot(const QList<QJsonObject> &rows, const QJsonObject &meta,
                                       std::optional<QString> error)
{
    applyOptions();
    m_meta = meta.isEmpty() ? startMeta() : meta;
    if (isHeldTab()) {
        m_rows = rows;
        m_rowsList = heldTabId;
    } else
        takeServerPage(rows, std::max(1, metaNumber(m_meta, "current_page").value_or(m_page)));
    if (isHeldTab())
        m_heldCount = int(m_rows.size());
    m_error = std::move(error);
    m_loading = false;
    emit changed();
}

// Returns true when cached held rows were put on screen. A delivery-only sheet opens on Orders and
// ignores initialFilter; otherwise an unknown tab falls back to Held and an unknown filter to
// "today".
bool PosOrdersSheetState::applyOptions()
{
    if (m_options.deliveryOnly) {
        m_tab = ordersTabId;
    } else if (m_options.initialTab == ordersTabId || m_options.initialTab == cancelledTabId) {
        m_tab = m_options.initialTab;
    } else {
        m_tab = heldTabId;
    }

    const QString initial = m_options.initialFilter;
    m_filter = QStringLiteral("today");
    if (!m_options.deliveryOnly) {
        if (initial == u"online") {
            m_onlineOnly = true;
        } else if (isServerFilter(initial)) {
            m_filter = initial;
        } else if (m_controller && m_controller->bootstrap() && m_controller->bootstrap()->marketplaceEnabled(initial)) {
            m_platformSource = initial;
        }
    }

    bool showedCache = false;
    if (m_controller) {
        m_heldCount = m_controller->heldOrderCount();
        // A cache that exists but is empty counts too: it ends the loading state and shows the
        // empty view.
        if (const auto cached = m_controller->heldRowsCache(); cached && isHeldTab()) {
            m_rows = *cached;
            m_rowsList = heldTabId;
            m_heldCount = int(cached->size());
            m_loading = false;
            showedCache = true;
        }
    }
    emit changed();
    return showedCache;
}

// The body runs once, even though the destructor calls this again after an earlier dispose. With
// m_shown cleared, later load() calls return at once.
void PosOrdersSheetState::dispose()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_retryTimer.stop();
    m_refreshTimer.stop();
    if (qGuiApp)
        disconnect(qGuiApp, nullptr, this, nullptr);
}

// Until the first state signal arrives m_appState is unset and counts as foreground. So does
// Inactive, where the window may be visible without having focus.
bool PosOrdersSheetState::inForeground() const
{
    return !m_appState || (*m_appState != Qt::ApplicationHidden && *m_appState != Qt::ApplicationSuspended);
}

void PosOrdersSheetState::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Read before m_appState is overwritten, since both inForeground() calls look at that field.
    // Suspended to Active reloads; Inactive to Active does not, because both count as foreground.
    const bool wasForeground = inForeground();
    m_appState = state;
    if (!wasForeground && inForeground() && m_shown)
        startDetached(load(std::nullopt, true));
}

void PosOrdersSheetState::onRefreshTick()
{
    if (m_shown && inForeground())
        startDetached(load(std::nullopt, true));
}

// Runs a task that nobody awaits. The wrapper takes it as a parameter, not a capture: parameters
// are moved into the coroutine frame, while the captures of a temporary lambda would be gone after
// the first suspension.
void PosOrdersSheetState::startDetached(QCoro::Task<void> task)
{
    // Every step that can fail is caught inside; this guards the rest.
    [](QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[ORDERS] unexpected failure:" << error.what();
        }
    }(std::move(task));
}

// Loads the given page, or the current one when page is empty. A silent load starts without
// touching the loading flag, page or error, and is dropped while another load runs. A loud one may
// overlap an earlier load and takes over by raising m_generation. Say load 7 is waiting when a tab
// change starts load 8: the reply to 7 is applied only if isCurrent(7) still holds.
QCoro::Task<void> PosOrdersSheetState::load(std::optional<int> page, bool silent)
{
    if (!m_shown || (silent && m_loadsInFlight > 0) || !m_controller || !m_controller->session())
        co_return;
    const int target = page.value_or(m_page);
    // During a rate-limit rest nothing is sent. A loud load goes to the retry timer with its page;
    // a silent one is dropped, since the next refresh tick tries again.
    if (PosApi::isRateLimited()) {
        if (!silent)
            scheduleRetry(target);
        co_return;
    }

    const int generation = ++m_generation;
    ++m_loadsInFlight;
    if (!silent) {
        // A pending retry would repeat this request or replace it with an older page, so it is
        // cancelled.
        m_retryTimer.stop();
        m_loading = true;
        m_error.reset();
        m_page = target;
    }
    emit changed();

    // The sheet can be destroyed while a co_await is pending, so self is tested after each one
    // before a member is touched.
    QPointer<PosOrdersSheetState> self(this);
    QPointer<PosController> controller = m_controller;
    std::exception_ptr failure;
    std::optional<int> failureStatus;
    try {
        if (isHeldTab()) {
            // Without a cache, the tickets from fetchLocalHeldOrders() fill the list while the
            // main fetch runs. An empty local list keeps the loading state, so the view does not
            // report "no held tickets" too early.
            if (m_loading && !controller->heldRowsCache()) {
                const QList<QJsonObject> local = co_await controller->fetchLocalHeldOrders();
                if (self && self->isCurrent(generation) && !local.isEmpty()) {
                    self->m_rows = local;
                    self->m_rowsList = heldTabId;
                    self->m_loading = false;
                    emit self->changed();
                }
            }
            QList<QJsonObject> held;
            if (self && controller)
                held = co_await controller->fetchHeldOrders();
            if (self && controller && self->isCurrent(generation)) {
                self->m_error.reset();
                self->m_rows = held;
                self->m_rowsList = heldTabId;
                self->m_heldCount = int(held.size());
                self->m_meta = startMeta();
                self->m_loading = false;
                // The register's count is what the other tabs show: bring it up to the list.
                if (controller->heldOrderCount() != self->m_heldCount)
                    controller->requestRefreshHeldOrderCount();
                emit self->changed();
            }
        } else {
            // A copy in the coroutine frame, so the request does not depend on the controller
            // keeping the same session while it waits.
            const PosSession session = *controller->session();
            const int perPage = pageSize();
            // A status is sent only for the Cancelled tab; on Orders, clientFiltered() takes
            // cancelled rows out of the reply instead.
            const QString status = isCancelledTab() ? cancelledTabId : QString();
            const QString source = m_options.deliveryOnly ? QString() : m_platformSource.value_or(QString());
            PosApi api;
            const QJsonObject reply =
                co_await api.fetchRecentOrders(session, m_filter, perPage, target, m_searchText, status, source);
            if (self && self->isCurrent(generation)) {
                QList<QJsonObject> rows = json::objectElements(reply.value(QStringLiteral("orders")));
                const QJsonValue meta = reply.value(QStringLiteral("meta"));
                self->m_error.reset();
                self->takeServerPage(std::move(rows), target);
                self->m_meta = meta.isObject() ? meta.toObject() : startMeta();
                self->m_loading = false;
                emit self->changed();
            }
        }
    } catch (const PosApiException &error) {
        failure = std::current_exception();
        failureStatus = error.statusCode();
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures were stored in the catch blocks and are handled from here on, so the lifetime test
    // comes before any member access on both outcomes.
    if (!self)
        co_return;
    // Counted down before the generation test, so superseded loads are included; one missed count
    // would block silent loads from then on.
    --m_loadsInFlight;
    if (!failure || !isCurrent(generation))
        co_return;
    // A 429 sets no error text: the rows stay, loading ends, and a loud load is retried for the
    // same page. Other failures are reported for loud loads only, so a failed background refresh
    // leaves the list as it was.
    if (failureStatus == 429) {
        m_loading = false;
        if (!silent)
            scheduleRetry(target);
        emit changed();
    } else if (!silent) {
        m_error = posUserFacingError(failure);
        m_loading = false;
        emit changed();
    }
}

// A known rest of 3 s with a pad of 500 ms waits 3.5 s; with no rest known, retryFallback takes
// the place of the 3 s. The pad moves the retry past the end of the rest.
std::chrono::milliseconds PosOrdersSheetState::retryDelay(std::optional<std::chrono::milliseconds> rest,
                                                          const PosOrdersSheetTimings &timings)
{
    return rest.value_or(timings.retryFallback) + timings.retryPad;
}

// One timer serves every retry, so a newer request replaces the waiting page. When it fires,
// load() checks the limit again and returns here if the rest is not over.
void PosOrdersSheetState::scheduleRetry(int page)
{
    m_retryTimer.stop();
    m_retryPage = page;
    m_retryTimer.start(retryDelay(PosApi::rateLimitRemaining(), m_timings));
}

QList<QJsonObject> PosOrdersSheetState::clientFiltered(QList<QJsonObject> rows) const
{
    const QList<MarketplacePlatformInfo> known = platforms();
    const bool cancelled = isCancelledTab();
    rows.removeIf([&](const QJsonObject &order) {
        if (m_options.deliveryOnly && !isMarketplaceDeliveryOrder(order, known))
            return true;
        if (m_onlineOnly && !isOnlineChannelOrder(order))
            return true;
        // A row needs an id or an order number; one with neither is dropped.
        if (json::isAbsent(order.value(QStringLiteral("id"))) && json::textFormOr(order.value(QStringLiteral("order_number"))).trimmed().isEmpty())
            return true;
        // Keeps cancelled orders on the Cancelled tab and all others off it. On Orders, a
        // cancelled row gives true != false and is removed; on Cancelled, the same row gives true
        // != true and stays.
        return (lowerTrimmed(order.value(QStringLiteral("status"))) == cancelledTabId) != cancelled;
    });
    return rows;
}

// Filters a server page and records how many rows it lost, for rangeText(). The counts hold for
// one query only, so a change of tab, filter, search, source or online flag clears them. A page of
// 10 with 3 rows removed stores 3 under its number; reloading that page overwrites the entry, so
// nothing is counted twice.
void PosOrdersSheetState::takeServerPage(QList<QJsonObject> rows, int page)
{
    // The separator character keeps neighbouring fields apart: "ab" beside "c" and "a" beside "bc"
    // give different keys.
    const QString query = QStringList{m_tab, m_filter, m_searchText, m_platformSource.value_or(QString()),
                                      m_onlineOnly ? QStringLiteral("online") : QString()}
                              .join(QChar(0x1f));
    if (query != m_hiddenQuery) {
        m_hiddenOnPage.clear();
        m_hiddenQuery = query;
    }
    // Must be read before the list is moved into the filter.
    const qsizetype delivered = rows.size();
    m_rows = clientFiltered(std::move(rows));
    m_rowsList = query + QChar(0x1f) + QString::number(page);
    m_hiddenOnPage.insert(page, int(delivered - m_rows.size()));
}

bool PosOrdersSheetState::isOnlineChannelOrder(const QJsonObject &order)
{
    static const QStringList online{"online", "website", "web", "pwa", "qr", "storefront", "zomato", "swiggy"};
    // Only the first filled key decides: source "pos" with channel "web" is not an online order.
    const QString channel = firstChannel(order, {"source", "channel", "order_source"});
    return !channel.isEmpty() && online.contains(channel);
}

// Either the channel or the order type can qualify an order, so one with type "delivery" passes
// whatever its channel. Known platforms are compared by provider in lower case, because
// firstChannel() has already lowered the order's side.
bool PosOrdersSheetState::isMarketplaceDeliveryOrder(const QJsonObject &order,
                                                     const QList<MarketplacePlatformInfo> &platforms)
{
    const QString channel = firstChannel(order, {"source", "channel"});
    const QString type = firstChannel(order, {"order_type", "type"});
    if (type == u"delivery" || channel == u"delivery" || channel == u"swiggy" || channel == u"zomato")
        return true;
    for (const MarketplacePlatformInfo &platform : platforms) {
        // Without the empty check, an order that names no channel would match a platform with an
        // empty provider.
        if (!channel.isEmpty() && channel == platform.provider.toLower())
            return true;
    }
    return false;
}

QList<MarketplacePlatformInfo> PosOrdersSheetState::platforms() const
{
    if (!m_controller || !m_controller->bootstrap())
        return {};
    return m_controller->bootstrap()->marketplacePlatforms;
}

// Gives nullopt when no platform is chosen or the bootstrap does not list it; the empty view then
// falls back to its general texts. The match is case-sensitive.
std::optional<MarketplacePlatformInfo> PosOrdersSheetState::filteredPlatform() const
{
    if (!m_platformSource)
        return std::nullopt;
    for (const MarketplacePlatformInfo &platform : platforms()) {
        if (platform.provider == *m_platformSource)
            return platform;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- user changes

void PosOrdersSheetState::setSearchText(const QString &value)
{
    if (value == m_searchText)
        return;
    // Only stored here, so typing sends no request; submitSearch() or the next load of another
    // kind carries the text to the server.
    m_searchText = value;
    emit changed();
}

void PosOrdersSheetState::selectTab(const QString &id)
{
    if (id == m_tab || (id == heldTabId && m_options.deliveryOnly))
        return;
    if (id != heldTabId && id != ordersTabId && id != cancelledTabId)
        return;
    m_tab = id;
    // The old page number may not exist in the new list, so paging starts over. changed() goes out
    // before the load so that the view can switch tabs without waiting for the reply.
    m_page = 1;
    emit changed();
    startDetached(load(1));
}

// The online pill means today's orders narrowed on the client; the other ids go to the server
// unchanged. An unknown id is ignored and the present filter stays.
void PosOrdersSheetState::selectPill(const QString &id)
{
    const bool online = id == u"online";
    if (!online && !isServerFilter(id))
        return;
    m_onlineOnly = online;
    m_filter = online ? QStringLiteral("today") : id;
    m_page = 1;
    emit changed();
    startDetached(load(1));
}

void PosOrdersSheetState::submitSearch()
{
    // A new search can have fewer pages than the current page number, so it starts at page 1.
    startDetached(load(1));
}

// A loud reload of the current page: unlike the timed refresh, it shows the loading state and
// clears an old error as it starts.
void PosOrdersSheetState::refresh()
{
    startDetached(load());
}

// m_page is left for load() to set, so during a rate-limit rest the page number stays put until
// the retry runs.
void PosOrdersSheetState::previousPage()
{
    if (canPrevious())
        startDetached(load(m_page - 1));
}

void PosOrdersSheetState::nextPage()
{
    if (canNext())
        startDetached(load(m_page + 1));
}

void PosOrdersSheetState::close()
{
    emit closeRequested();
}

// ---------------------------------------------------------------- views

QVariantList PosOrdersSheetState::rowsVariant() const
{
    QVariantList out;
    out.reserve(m_rows.size());
    for (const QJsonObject &row : m_rows)
        out.append(row.toVariantMap());
    return out;
}

QString PosOrdersSheetState::currency() const
{
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

// Ids must be ones selectTab() accepts, which is why Held is missing from a delivery-only sheet. A
// badge of zero is sent as an invalid QVariant, not as 0, so the view can tell "no badge" from a
// number.
QVariantList PosOrdersSheetState::tabs() const
{
    QVariantList out;
    if (!m_options.deliveryOnly) {
        out.append(QVariantMap{{"id", heldTabId},
                               {"label", text("ordersHeldTab", "Held")},
                               {"icon", "pause"},
                               {"badge", m_heldCount >= 1 ? QVariant(m_heldCount) : QVariant()},
                               {"badgeColor", QColor::fromRgba(heldAmber)}});
    }
    out.append(QVariantMap{{"id", ordersTabId},
                           {"label", m_options.deliveryOnly ? text("ordersDeliveryTab", "Delivery")
                                                            : text("ordersOrdersTab", "Orders")},
                           {"icon", m_options.deliveryOnly ? "delivery_dining" : "receipt"},
                           {"badge", QVariant()},
                           {"badgeColor", QVariant()}});
    out.append(QVariantMap{{"id", cancelledTabId},
                           {"label", text("ordersCancelledTab", "Cancelled")},
                           {"icon", "highlight_off"},
                           {"badge", QVariant()},
                           {"badgeColor", QVariant()}});
    return out;
}

// Ids must be ones selectPill() accepts, or a tap does nothing. Ink is near-white in the dark
// theme and near-black in the light one, so the Today pill contrasts with either background.
QVariantList PosOrdersSheetState::pills() const
{
    const QColor ink = PosTheme::isDark() ? QColor::fromRgba(0xFFF8FAFC) : QColor::fromRgba(0xFF0F172A);
    return {
        QVariantMap{{"id", "online"}, {"label", text("kitchenChannelOnline", "Online")}, {"color", QColor::fromRgba(0xFF3949AB)}},
        // Ink has no tint of its own: unselected, it is a plain outlined pill, not a grey one.
        QVariantMap{{"id", "today"}, {"label", text("ordersFilterToday", "Today")}, {"color", ink}, {"neutral", true}},
        QVariantMap{{"id", "unpaid"}, {"label", text("ordersFilterUnpaid", "Unpaid")}, {"color", QColor::fromRgba(0xFFD97706)}},
        QVariantMap{{"id", "floor"}, {"label", text("ordersFilterFloor", "Floor")}, {"color", QColor::fromRgba(0xFF0288D1)}},
        QVariantMap{{"id", "all"}, {"label", text("ordersFilterSevenDays", "7 days")}, {"color", QColor::fromRgba(0xFF3949AB)}},
    };
}

QString PosOrdersSheetState::title() const
{
    return m_options.deliveryOnly ? text("ordersDeliveryTitle", "Delivery orders") : text("ordersTitle", "Orders");
}

QString PosOrdersSheetState::subtitle() const
{
    if (isHeldTab()) {
        const QMap<QString, QString> count{{QStringLiteral("count"), QString::number(m_heldCount)}};
        // The plural is chosen here, not by the translation store: 0 gives the general line, 1 the
        // singular text, and 2 or more the plural one.
        if (m_heldCount < 1)
            return text("ordersHeldSubtitle", "Parked drafts waiting to be resumed");
        if (m_heldCount == 1)
            return text("ordersHeldCountSubtitle", "{count} parked ticket ready to resume", count);
        return text("ordersHeldCountSubtitlePlural", "{count} parked tickets ready to resume", count);
    }
    if (isCancelledTab())
        return text("ordersCancelledSubtitle", "Cancelled tickets");
    if (m_options.deliveryOnly)
        return text("ordersDeliverySubtitle", "Swiggy, Zomato and other delivery tickets");
    return text("ordersBranchActivity", "Branch activity on this register");
}

QString PosOrdersSheetState::headerIcon() const
{
    if (isHeldTab())
        return QStringLiteral("pause");
    if (isCancelledTab())
        return QStringLiteral("highlight_off");
    return m_options.deliveryOnly ? QStringLiteral("delivery_dining") : QStringLiteral("receipt");
}

QColor PosOrdersSheetState::headerColor() const
{
    if (isHeldTab())
        return QColor::fromRgba(heldAmber);
    if (isCancelledTab())
        return QColor::fromRgba(cancelledRose);
    return PosTheme::brand();
}

QString PosOrdersSheetState::emptyIcon() const
{
    return isHeldTab() ? QStringLiteral("pause") : QStringLiteral("receipt");
}

// The checks run from the narrowest case to the general one: Held ignores filters, and the online
// flag wins over a platform source when both are set.
QString PosOrdersSheetState::emptyTitle() const
{
    if (isHeldTab())
        return text("ordersNoHeldTitle", "No held tickets");
    if (m_onlineOnly)
        return QStringLiteral("No online orders");
    if (const auto platform = filteredPlatform())
        return marketplacePlatformDisplayLabel(*platform);
    return text("ordersNoOrdersTitle", "No orders found");
}

QString PosOrdersSheetState::emptySubtitle() const
{
    if (isHeldTab())
        return text("ordersNoHeldSubtitle", "Tap Hold on the cart to park a draft, then resume it here.");
    if (const auto platform = filteredPlatform())
        return marketplaceEmptySubtitle(*platform, *m_platformSource);
    return text("ordersNoOrdersSubtitle", "Try another filter or search term.");
}

// The marketplace colour is used only while the bootstrap reports that source as enabled;
// otherwise the theme's brand colour is the fallback.
QColor PosOrdersSheetState::emptyAccent() const
{
    if (isHeldTab())
        return QColor::fromRgba(heldAmber);
    if (m_platformSource && m_controller && m_controller->bootstrap()
        && m_controller->bootstrap()->marketplaceEnabled(*m_platformSource)) {
        return QColor::fromRgba(marketplaceBrandColor(*m_platformSource, PosTheme::isDark()));
    }
    return PosTheme::brand();
}

// The held list is not paged, and a missing last_page counts as a single page.
bool PosOrdersSheetState::showPaging() const
{
    const std::optional<int> last = metaNumber(m_meta, "last_page");
    return !isHeldTab() && last && *last > 1;
}

// The online filter is applied after the reply arrives, so a larger page is requested to have more
// rows left once it has run.
int PosOrdersSheetState::pageSize() const
{
    return m_onlineOnly ? 50 : 10;
}

// Builds text such as "8–15 of 18" in two steps: find the server's range, then take out the rows
// the client filter removed.
QString PosOrdersSheetState::rangeText() const
{
    const int total = std::max(0, metaNumber(m_meta, "total").value_or(0));
    std::optional<int> from = metaNumber(m_meta, "from");
    std::optional<int> to = metaNumber(m_meta, "to");
    // Servers that leave out the row range still say the page and its size.
    if ((!from || !to) && total > 0) {
        // With a total of 23, page 3 and size 10, from is 21 and to is min(23, 30) = 23.
        const int page = std::max(1, metaNumber(m_meta, "current_page").value_or(m_page));
        const int size = std::max(1, metaNumber(m_meta, "per_page").value_or(pageSize()));
        from = std::min(total, (page - 1) * size + 1);
        to = std::min(total, page * size);
    }
    // Rows left out of the list are not counted: those of this page and of
    // earlier pages seen move the range, and every one seen lowers the total.
    const int page = std::max(1, metaNumber(m_meta, "current_page").value_or(m_page));
    // The map holds only pages loaded under the current query, so the shown total can shrink as
    // more pages are visited.
    int hiddenBefore = 0;
    int hiddenAll = 0;
    for (auto it = m_hiddenOnPage.cbegin(); it != m_hiddenOnPage.cend(); ++it) {
        hiddenAll += it.value();
        if (it.key() < page)
            hiddenBefore += it.value();
    }
    const int hiddenHere = m_hiddenOnPage.value(page);
    // Take page 2 with a server range of 11 to 20 out of 23, 3 rows removed on page 1 and 2 on
    // page 2. The end is 20 - 3 - 2 = 15, the start 11 - 3 = 8 and the total 23 - 5 = 18.
    int shownTo = std::max(0, to.value_or(0) - hiddenBefore - hiddenHere);
    const int shownFrom = std::min(std::max(0, from.value_or(0) - hiddenBefore), shownTo);
    // When all 10 rows of page 1 are removed, the end becomes 0 and caps the start at 0, so the
    // text reads "0–0" and not "1–0".
    if (shownFrom == 0)
        shownTo = 0;
    return QString::number(shownFrom) + QStringLiteral("–") + QString::number(shownTo) + QStringLiteral(" of ")
           + QString::number(std::max(0, total - hiddenAll));
}

QString PosOrdersSheetState::pageText() const
{
    return QString::number(m_page) + QStringLiteral(" / ") + QString::number(metaNumber(m_meta, "last_page").value_or(1));
}

// False during a load, so quick repeated taps cannot skip pages; a missing last_page counts as 1
// and also gives false.
bool PosOrdersSheetState::canNext() const
{
    return !m_loading && m_page < metaNumber(m_meta, "last_page").value_or(1);
}
