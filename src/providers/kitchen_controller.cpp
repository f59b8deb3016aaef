/*
 * Runs the kitchen board for one signed-in branch: it gets a token, loads the bootstrap, then
 * polls the orders and sorts each fetched board into lanes. Actions change m_board at once, send
 * the change, and on failure repair the board from the server or from the earlier ticket. The work
 * is done in coroutines that may outlive a sign-in or the object, so after a wait they check a
 * QPointer, and starts and board fetches also compare m_generation, which stop and the destructor
 * raise. A start has to supply the session and token before refreshes or actions do anything.
 */
#include "providers/kitchen_controller.h"

#include <QCoroSignal>
#include <QDebug>
#include <QJsonDocument>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "services/kot_reset_time.h"
#include "services/pos_preference_values.h"
#include "services/sound/pos_cart_sound.h"
#include "utils/kitchen_board.h"
#include "utils/pos_errors.h"

namespace {

QString word(const char *text)
{
    return QString::fromLatin1(text);
}

// A server failure's message, a state error as "Bad state: …", else the failure's own text.
QString failureText(const std::exception_ptr &failure)
{
    // Handlers are tried from top to bottom. The application's own types stand before
    // std::exception so that their message() is used, and the catch-all comes last.
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        return error.message();
    } catch (const PosStateError &error) {
        return QStringLiteral("Bad state: ") + error.message();
    } catch (const PosError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Empty for a failure that is not a server reply error, so a comparison with 401 is then simply
// false.
std::optional<int> statusOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        return error.statusCode();
    } catch (...) {
    }
    return std::nullopt;
}

// The kitchen's bootstrap, or nothing when the server refused the token (401).
QCoro::Task<std::optional<KitchenBootstrap>> bootstrapUnlessRefused(PosApi *api, PosSession session, QString token)
{
    std::exception_ptr failure;
    try {
        KitchenBootstrap bootstrap = co_await api->fetchKitchenBootstrap(std::move(session), std::move(token));
        co_return bootstrap;
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a 401 becomes an empty result. Other failures, including those without a status, go on
    // to the caller unchanged.
    if (statusOf(failure) != 401)
        std::rethrow_exception(failure);
    co_return std::nullopt;
}

// The request never got an answer: refused, unreachable or out of time.
bool unanswered(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        return error.isNoReply();
    } catch (const PosTimeoutError &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Returns a copy of the exception, so the caller can use it after the handler has ended.
std::optional<PosApiException> asRateLimit(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        if (error.statusCode() == 429)
            return error;
    } catch (...) {
    }
    return std::nullopt;
}

// The token counts here but not in sameVenue: a new token for the same branch needs a new start,
// yet the board and the seen tickets may stay.
bool sameSignIn(const PosSession &a, const PosSession &b)
{
    return a.restaurantId == b.restaurantId && a.branchId == b.branchId && a.serverUrl == b.serverUrl &&
           a.token == b.token;
}

bool sameVenue(const PosSession &a, const PosSession &b)
{
    return a.restaurantId == b.restaurantId && a.branchId == b.branchId && a.serverUrl == b.serverUrl;
}

// Last stop for exceptions of work nobody waits for; they are logged here. The owner may be
// destroyed during the wait, so it is held by QPointer and used only for the log text.
QCoro::Task<void> runCaught(QPointer<KitchenController> owner, QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN]" << (owner ? "" : "(gone)") << error.what();
    } catch (...) {
        qWarning().noquote() << "[KITCHEN] unknown failure";
    }
}

} // namespace

KitchenController::KitchenController(PosApi *api, PrintJobCoordinator *printJobs, QObject *parent,
                                     KitchenControllerTimings timings)
    : QObject(parent), m_api(api), m_printJobs(printJobs), m_timings(std::move(timings))
{
    m_pollTimer.setInterval(m_timings.poll);
    m_autoDeliverTimer.setInterval(m_timings.autoDeliverCheck);
    m_retryTimer.setSingleShot(true);
    // The server's rest is a lower bound: a coarse timer may fire early.
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    // Polling is silent: it does not raise m_refreshing, and a failed poll leaves m_error as it
    // is.
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { runDetached(refreshBoard(true)); });
    connect(&m_autoDeliverTimer, &QTimer::timeout, this, [this] { runDetached(checkAutoDeliverReadyOrders()); });
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_disposed || !m_session || !m_tokenProvider)
            return;
        runDetached(start(m_tokenProvider, *m_session));
    });
}

KitchenController::~KitchenController()
{
    // A QPointer to this object is cleared only later, in the QObject destructor. Code resumed by
    // the signal below can still see a live pointer, so the flag and the generation have to change
    // before it is emitted.
    m_disposed = true;
    ++m_generation;
    // Callers waiting for a start go on (and find the controller gone) instead of waiting for ever.
    if (m_starting) {
        m_starting = false;
        emit startEnded();
    }
}

KitchenTokenProvider KitchenController::tokenProviderOf(PosController *controller)
{
    QPointer<PosController> register_(controller);
    return [register_]() -> QCoro::Task<QString> {
        // Captures of a lambda coroutine live in the closure and not in the coroutine's frame.
        // register_ is therefore read only before the first wait, when the closure is sure to
        // exist.
        if (!register_)
            throw PosStateError(QStringLiteral("Not signed in."));
        QCoro::Task<QString> issued = register_->ensureKitchenApiToken();
        const QString token = co_await std::move(issued);
        co_return token;
    };
}

// ---------------------------------------------------------------- reading

const QList<KitchenLane> &KitchenController::laneTable() const
{
    return kitchenLanesFor(queueRequired());
}

QList<KitchenBoardOrder> KitchenController::allActiveOrders() const
{
    QList<KitchenBoardOrder> all;
    all.reserve(m_board.totalActive());
    all << m_board.pending << m_board.confirmed << m_board.preparing << m_board.ready;
    return all;
}

QVariant KitchenController::kitchenFilterValue() const
{
    return m_kitchenFilter ? QVariant::fromValue(*m_kitchenFilter) : QVariant();
}

QString KitchenController::kotResetTimeLabel() const
{
    return KotResetTimeSettings::label(m_kotResetTime);
}

QString KitchenController::ticketSortNameOf(KitchenTicketSort sort)
{
    switch (sort) {
    case KitchenTicketSort::newest:
        return word("newest");
    case KitchenTicketSort::oldest:
        return word("oldest");
    case KitchenTicketSort::priority:
        break;
    }
    return word("priority");
}

// Empty for an unknown name, which lets requestTicketSort ignore it instead of falling back to
// some order.
std::optional<KitchenTicketSort> KitchenController::ticketSortFromName(const QString &name)
{
    if (name == u"priority")
        return KitchenTicketSort::priority;
    if (name == u"newest")
        return KitchenTicketSort::newest;
    if (name == u"oldest")
        return KitchenTicketSort::oldest;
    return std::nullopt;
}

QDateTime KitchenController::now() const
{
    // A clock given in the timings replaces the system clock for the reset cutoff, the ready
    // clocks and the auto-delivery check alike.
    return m_timings.now ? m_timings.now() : QDateTime::currentDateTime();
}

// ---------------------------------------------------------------- starting

QCoro::Task<void> KitchenController::ensureRunning(KitchenTokenProvider tokenProvider, PosSession session,
                                                  KitchenTokenForget forgetToken)
{
    if (m_disposed)
        co_return;
    // Kept even when this call starts nothing, so a running controller uses the newest callback at
    // its next token renewal.
    if (forgetToken)
        m_forgetToken = std::move(forgetToken);
    if (m_starting) {
        // The destructor also emits startEnded, so no member is touched after this wait.
        co_await qCoro(this, &KitchenController::startEnded);
        co_return;
    }
    // A retry is already planned after a rate limit. Starting now would send requests before the
    // server's rest is over.
    if (m_retryTimer.isActive())
        co_return;
    if (m_running && hasCredentials() && sameSignIn(*m_session, session)) {
        // Starting an active timer begins its interval again, so frequent calls would keep pushing
        // the next poll away. The auto-deliver timer is restarted anyway, because its check is run
        // directly below.
        if (!m_pollTimer.isActive())
            m_pollTimer.start();
        m_autoDeliverTimer.start();
        runDetached(checkAutoDeliverReadyOrders());
        co_return;
    }
    co_await start(std::move(tokenProvider), std::move(session));
}

QCoro::Task<void> KitchenController::ensureRunningFor(PosController *controller)
{
    if (!controller || !controller->session())
        co_return;
    // Copied, because the controller's session may change or vanish while the start waits.
    const PosSession session = *controller->session();
    QPointer<PosController> register_(controller);
    KitchenTokenForget forget = [register_](const QString &token) {
        if (register_)
            register_->forgetKitchenApiToken(token);
    };
    co_await ensureRunning(tokenProviderOf(controller), session, std::move(forget));
}

QCoro::Task<void> KitchenController::start(KitchenTokenProvider tokenProvider, PosSession session)
{
    if (m_disposed)
        co_return;
    if (m_starting) {
        co_await qCoro(this, &KitchenController::startEnded);
        co_return;
    }
    m_starting = true;
    // Tells this start from a later one. If start 1 is stopped during its wait and start 2 begins,
    // start 1 comes back to find serial 2 and leaves m_starting to it.
    const quint64 serial = ++m_startSerial;
    QPointer<KitchenController> self(this);
    co_await runStart(std::move(tokenProvider), std::move(session));
    // A stop meanwhile has already released the waiters of this start.
    if (!self || self->m_startSerial != serial || !self->m_starting)
        co_return;
    self->m_starting = false;
    emit self->startEnded();
}

void KitchenController::resetForOtherVenue(const PosSession &session)
{
    // A restart at the same venue keeps the board on show and the seen tickets, so known tickets
    // do not chime again.
    if (m_lastVenue && sameVenue(*m_lastVenue, session))
        return;
    // Another server, restaurant or branch: nothing of the last one may show or count.
    m_board = KitchenBoard();
    m_lanes = KitchenLaneMap();
    m_bootstrap.reset();
    m_lastRefreshedAt.reset();
    m_seenTicketKeys.clear();
    m_newTicketBaselineTaken = false;
    kitchenToken.reset();
}

QCoro::Task<void> KitchenController::runStart(KitchenTokenProvider tokenProvider, PosSession session)
{
    // Taken before the first wait. After each wait a different value means that stop or the
    // destructor ended this sign-in, and the start leaves without touching the state.
    const quint64 generation = m_generation;
    resetForOtherVenue(session);
    m_lastVenue = session;
    m_session = session;
    m_tokenProvider = tokenProvider;
    m_running = false;
    m_loading = true;
    m_error.reset();
    m_boardUnanswered = false;
    emit changed();

    QPointer<KitchenController> self(this);
    std::exception_ptr failure;
    try {
        // During a rest no request is made. The remaining time is rounded up to whole seconds,
        // 1200 ms to 2 s, so the reported rest is never too short, and the throw leads to the same
        // retry path as a 429 from the server.
        if (const auto rest = PosApi::rateLimitRemaining()) {
            throw PosApiException(cooldownMessage, 429, std::chrono::ceil<std::chrono::seconds>(*rest));
        }
        if (!tokenProvider)
            throw PosStateError(QStringLiteral("Not signed in."));
        QCoro::Task<QString> issued = tokenProvider();
        QString token = co_await std::move(issued);
        if (!self || self->m_generation != generation)
            co_return;
        kitchenToken = token;
        if (!m_api)
            throw PosStateError(QStringLiteral("The server client is gone."));
        std::optional<KitchenBootstrap> bootstrap;
        // Only with a forget callback can a refused token be exchanged for a new one. Without it a
        // 401 is thrown like other failures and ends the start.
        if (m_forgetToken) {
            QCoro::Task<std::optional<KitchenBootstrap>> first = bootstrapUnlessRefused(m_api, session, token);
            bootstrap = co_await std::move(first);
        } else {
            bootstrap = co_await m_api->fetchKitchenBootstrap(session, token);
        }
        if (!self || self->m_generation != generation)
            co_return;
        if (!bootstrap) {
            // A cached token the server no longer knows (it restarted): one new token.
            m_forgetToken(token);
            // The second bootstrap request goes straight to the server client, so another 401 is
            // thrown. One start thus asks for a replacement at most once and cannot loop.
            QCoro::Task<QString> reissued = tokenProvider();
            token = co_await std::move(reissued);
            if (!self || self->m_generation != generation)
                co_return;
            kitchenToken = token;
            if (!m_api)
                throw PosStateError(QStringLiteral("The server client is gone."));
            bootstrap = co_await m_api->fetchKitchenBootstrap(session, token);
            if (!self || self->m_generation != generation)
                co_return;
        }
        m_bootstrap = *bootstrap;
        // The station filter and the reset time must be in place before the first board: the
        // filter is sent with the request, and the reset time decides which orders are dropped
        // from the reply.
        m_kitchenFilter = readStoredKitchenFilter(session.branchId);
        const QTime resetTime = co_await KotResetTimeSettings::read();
        if (!self || self->m_generation != generation)
            co_return;
        m_kotResetTime = resetTime;
        // Has to come before the board. Otherwise tickets already ready before a restart would get
        // a new clock and wait the full time again.
        loadPersistedReadyTimes();
        // A failed fetch is reported through m_error and not thrown, so the start still completes
        // and the poll timer tries again.
        co_await refreshBoard(false);
        if (!self || self->m_generation != generation)
            co_return;
        startTimers();
        m_running = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A start that was overtaken must not write its error or loading state over that of its
    // successor.
    if (!self || self->m_generation != generation)
        co_return;
    if (failure) {
        m_error = failureText(failure);
        if (const std::optional<PosApiException> limited = asRateLimit(failure)) {
            PosApi::noteIfRateLimited(*limited);
            m_error = waitingMessage;
            // Uses the rest known to the server client, or the default when none is left. The
            // margin keeps the retry from landing right on the edge of the limit.
            const auto rest = PosApi::rateLimitRemaining().value_or(m_timings.defaultCoolDown);
            scheduleRetry(rest + m_timings.coolDownMargin);
        }
    }
    m_loading = false;
    emit changed();
}

void KitchenController::scheduleRetry(std::chrono::milliseconds delay)
{
    // Stopping first replaces a pending retry, so there is at most one and it follows the latest
    // delay.
    m_retryTimer.stop();
    m_retryTimer.setInterval(delay);
    m_retryTimer.start();
}

void KitchenController::startTimers()
{
    m_pollTimer.start();
    m_autoDeliverTimer.start();
    // Tickets that became due while the kitchen was not running need not wait for the first timer
    // tick.
    runDetached(checkAutoDeliverReadyOrders());
}

std::optional<qint64> KitchenController::readStoredKitchenFilter(qint64 branchId) const
{
    std::optional<QString> stored;
    try {
        stored = pos_preferences::text(filterKeyPrefix + QString::number(branchId));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] station unreadable:" << error.what();
    }
    // An empty result means all stations. "12" gives station 12, while a missing value, "all" or
    // text that is not a whole number gives no filter.
    if (!stored || *stored == u"all")
        return std::nullopt;
    bool ok = false;
    const qint64 id = stored->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

void KitchenController::persistKitchenFilter(qint64 branchId, std::optional<qint64> stationId) const
{
    // A failed write is only logged: the choice still holds in memory, but the next start reads
    // the old stored value.
    try {
        pos_preferences::write(filterKeyPrefix + QString::number(branchId),
                               stationId ? QString::number(*stationId) : word("all"));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] station not stored:" << error.what();
    }
}

// ---------------------------------------------------------------- refresh

QCoro::Task<void> KitchenController::refresh()
{
    co_await refreshBoard(false);
}

QCoro::Task<void> KitchenController::refreshOrRestart()
{
    if (m_disposed)
        co_return;
    if (m_running && hasCredentials()) {
        co_await refreshBoard(false);
        co_return;
    }
    // Does not get in the way of a start under way or a planned retry. Without a session and
    // provider, as after stop, there is nothing to restart with.
    if (m_starting || m_retryTimer.isActive() || !m_session || !m_tokenProvider)
        co_return;
    const PosSession session = *m_session;
    co_await start(m_tokenProvider, session);
}

QCoro::Task<void> KitchenController::refreshBoard(bool silent)
{
    // During a rate limit the last board simply stays on show, and no failure is reported.
    if (m_disposed || !hasCredentials() || !m_api || PosApi::isRateLimited())
        co_return;
    const quint64 generation = m_generation;
    // Session and token are copied because stop may clear the members during the wait. The copy of
    // the token also tells renewToken which one was refused.
    const PosSession session = *m_session;
    const QString token = *kitchenToken;
    if (!silent) {
        m_refreshing = true;
        emit changed();
    }
    QPointer<KitchenController> self(this);
    std::exception_ptr failure;
    std::optional<KitchenOrdersReply> reply;
    try {
        reply = co_await m_api->fetchKitchenOrders(session, token, m_kitchenFilter);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A board asked for before a stop belongs to a sign-in that is over.
    bool refused = false;
    if (m_generation == generation) {
        // Set by silent fetches too, since sendToServer reads it to learn whether the server's own
        // board has arrived. It is true after a failed fetch of whatever kind.
        m_boardUnanswered = !reply;
        if (reply) {
            // A successful reply ends the block on renewing, so the same token may be renewed
            // again if it is refused later.
            m_renewedToken.reset();
            applyFetchedBoard(std::move(reply->board));
            runDetached(checkAutoDeliverReadyOrders());
        } else {
            // A restarted server may have forgotten the token it gave the kitchen.
            refused = statusOf(failure) == 401;
            if (!silent)
                m_error = failureText(failure);
        }
    }
    // Cleared even when the generation has changed: the reply is dropped then, but the indicator
    // raised by this call must still go out.
    if (!silent)
        m_refreshing = false;
    emit changed();
    if (refused)
        runDetached(renewToken(token));
}

QCoro::Task<void> KitchenController::renewToken(QString staleToken)
{
    // Several requests may be refused with the same token. Only the first refusal leads to a
    // renewal, because later ones find another current token or find this one in m_renewedToken.
    // The second test also stops a loop when the provider hands out the same refused token again.
    if (m_disposed || m_starting || !m_session || !m_tokenProvider || kitchenToken != staleToken ||
        m_renewedToken == staleToken)
        co_return;
    m_renewedToken = staleToken;
    if (m_forgetToken)
        m_forgetToken(staleToken);
    const PosSession session = *m_session;
    co_await start(m_tokenProvider, session);
}

void KitchenController::applyFetchedBoard(KitchenBoard board)
{
    // The order matters. Old orders are dropped first, so they neither start a ready clock nor
    // chime, and m_board is replaced before rebuildLanes, which reads it.
    applyKotReset(board);
    m_board = std::move(board);
    trackReadyOrderTimes(m_board);
    checkNewTickets(m_board);
    rebuildLanes();
    m_lastRefreshedAt = now();
    m_error.reset();
}

void KitchenController::applyKotReset(KitchenBoard &board) const
{
    // Orders created before the cutoff are dropped. With a cutoff of 04:00 one from 03:59 goes and
    // one from exactly 04:00 stays, as does an order without a creation time.
    const QDateTime cutoff = KotResetTimeSettings::cutoff(m_kotResetTime, now()).toUTC();
    const auto keep = [&cutoff](QList<KitchenBoardOrder> &list) {
        list.removeIf([&cutoff](const KitchenBoardOrder &order) { return order.createdAt && *order.createdAt < cutoff; });
    };
    keep(board.pending);
    keep(board.confirmed);
    keep(board.preparing);
    keep(board.ready);
}

void KitchenController::trackReadyOrderTimes(const KitchenBoard &board)
{
    bool touched = false;
    QSet<qint64> readyKeys;
    const QDateTime at = now();
    for (const KitchenBoardOrder &order : board.ready) {
        const qint64 key = order.ticketKey();
        readyKeys.insert(key);
        // A known ticket keeps its first time, so repeated polls do not restart its clock.
        if (!m_readyEntryTimes.contains(key)) {
            m_readyEntryTimes.insert(key, at);
            touched = true;
        }
    }
    // A ticket that has left the ready list loses its clock, so if it comes back it counts from
    // zero. erase returns the next position, which is why the iterator is advanced only in the
    // other branch.
    for (auto it = m_readyEntryTimes.begin(); it != m_readyEntryTimes.end();) {
        if (!readyKeys.contains(it.key())) {
            it = m_readyEntryTimes.erase(it);
            touched = true;
        } else {
            ++it;
        }
    }
    // Most polls change no clock, and then the preference is not written.
    if (touched)
        persistReadyOrderTimes();
}

void KitchenController::persistReadyOrderTimes() const
{
    QJsonObject stored;
    // JSON object keys are strings, so ticket keys are written as decimal text. Times are stored
    // in UTC, so a change of time zone does not shift the elapsed time.
    for (auto it = m_readyEntryTimes.cbegin(); it != m_readyEntryTimes.cend(); ++it)
        stored.insert(QString::number(it.key()), it.value().toUTC().toString(Qt::ISODateWithMs));
    try {
        pos_preferences::write(readyTimesKey, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] ready clocks not stored:" << error.what();
    }
}

void KitchenController::loadPersistedReadyTimes()
{
    std::optional<QString> stored;
    try {
        stored = pos_preferences::text(readyTimesKey);
    } catch (const std::exception &) {
        // Unreadable stored clocks do not stop a start: ready tickets without a clock get a new
        // one from the first board.
        return;
    }
    if (!stored || stored->trimmed().isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject times = document.object();
    for (auto it = times.begin(); it != times.end(); ++it) {
        bool ok = false;
        const qint64 key = it.key().toLongLong(&ok, 10);
        const QDateTime at = QDateTime::fromString(it.value().toString(), Qt::ISODateWithMs);
        // A damaged entry is skipped on its own and the others are kept. Clocks of tickets no
        // longer ready are removed by trackReadyOrderTimes at the next board.
        if (ok && at.isValid())
            m_readyEntryTimes.insert(key, at);
    }
}

void KitchenController::checkNewTickets(const KitchenBoard &board)
{
    QList<KitchenBoardOrder> candidates;
    // Ready tickets are left out: the kitchen has finished them, so they need neither a chime nor
    // a kitchen print.
    candidates << board.pending << board.confirmed << board.preparing;
    // On the first board of a venue everything would look new. It is only noted, so that opening
    // the kitchen does not chime and print for the whole backlog.
    if (!m_newTicketBaselineTaken) {
        for (const KitchenBoardOrder &order : candidates)
            m_seenTicketKeys.insert(order.ticketKey());
        m_newTicketBaselineTaken = true;
        return;
    }
    QList<KitchenBoardOrder> fresh;
    for (const KitchenBoardOrder &order : candidates) {
        const qint64 key = order.ticketKey();
        if (m_seenTicketKeys.contains(key))
            continue;
        // Keys stay noted after a ticket leaves the board, so it does not chime again if an action
        // or a refresh brings it back.
        m_seenTicketKeys.insert(key);
        fresh.append(order);
    }
    if (fresh.isEmpty())
        return;
    if (m_timings.chime)
        m_timings.chime();
    else
        runDetached(PosCartSound::instance().playKitchenNewOrder());
    QPointer<PrintJobCoordinator> printJobs = m_printJobs;
    if (!printJobs)
        return;
    // Captures nothing and takes its data by value: the parameters live in the coroutine's frame,
    // while this lambda is gone as soon as the function returns.
    const auto enqueueAll = [](QPointer<PrintJobCoordinator> jobs, QList<KitchenBoardOrder> orders) -> QCoro::Task<void> {
        for (const KitchenBoardOrder &order : orders) {
            if (!jobs)
                co_return;
            QJsonObject object{{word("id"), order.id},
                               {word("order_number"), order.orderNumber},
                               {word("source"), order.source ? QJsonValue(*order.source) : QJsonValue()},
                               {word("status"), order.status}};
            KotEnqueueOptions options;
            options.order = object;
            options.kotRound = order.kotRound;
            try {
                QCoro::Task<void> queued =
                    jobs->enqueueKot(order.id, order.orderNumber, order.source.value_or(QString()), options);
                // Tickets are queued one after another. A failure is logged inside the loop, so
                // the remaining tickets still get their turn.
                co_await std::move(queued);
            } catch (const std::exception &error) {
                qWarning().noquote() << "[KITCHEN] kitchen ticket not queued:" << error.what();
            }
        }
    };
    runDetached(enqueueAll(printJobs, fresh));
}

void KitchenController::rebuildLanes()
{
    // Has to follow each change of m_board or m_ticketSort, as the lanes are a separate copy and
    // do not update themselves.
    m_lanes = bucketBoardToLanes(m_board, queueRequired(), m_ticketSort);
}

// ---------------------------------------------------------------- auto-delivery

QCoro::Task<void> KitchenController::checkAutoDeliverReadyOrders()
{
    if (m_disposed || !hasCredentials())
        co_return;
    const QDateTime at = now();
    const KitchenLane readyLane = kitchenReadyLane(queueRequired());
    QList<KitchenBoardOrder> due;
    for (const KitchenBoardOrder &order : m_board.ready) {
        const auto entered = m_readyEntryTimes.constFind(order.ticketKey());
        // A ticket without a clock is never due. With a limit of 60000, one that has been ready
        // for 59999 ms waits and one at 60000 ms goes.
        if (entered != m_readyEntryTimes.cend() && entered->msecsTo(at) >= m_timings.autoDeliverAfter.count())
            due.append(order);
    }
    if (due.isEmpty())
        co_return;
    // Every clock goes before the first wait, so an overlapping check finds none of them due.
    for (const KitchenBoardOrder &order : due)
        m_readyEntryTimes.remove(order.ticketKey());
    persistReadyOrderTimes();
    QPointer<KitchenController> self(this);
    for (const KitchenBoardOrder &order : due) {
        // If the server refuses, the silent refresh brings the ticket back as ready with a new
        // clock, so it is tried again after the full delay and not at once.
        co_await advanceOrder(order, word("delivered"), readyLane);
        if (!self)
            co_return;
    }
}

// ---------------------------------------------------------------- actions

QCoro::Task<void> KitchenController::advanceOrder(KitchenBoardOrder order, QString newStatus, KitchenLane lane)
{
    Q_UNUSED(lane);
    QCoro::Task<bool> moving = moveTicket(std::move(order), std::move(newStatus));
    co_await std::move(moving);
}

QCoro::Task<bool> KitchenController::moveTicket(KitchenBoardOrder order, QString newStatus)
{
    if (m_disposed || !hasCredentials())
        co_return false;
    // These statuses take every item along. Other moves leave finished or locked items alone:
    // moving a ticket with one pending and one ready item to preparing changes only the first.
    const bool final = newStatus == u"ready" || newStatus == u"delivered" || newStatus == u"cancelled";
    QList<KitchenBoardItem> items = order.items;
    for (KitchenBoardItem &item : items) {
        if (final || !(item.isReady() || item.isDelivered() || item.isLocked()))
            item = item.copyWith(newStatus);
    }
    // The board changes before the request is sent, so the cook sees the move without waiting for
    // the network. The untouched order is kept for sendToServer, which may have to put it back.
    m_board = relocateKitchenOrder(m_board, order, newStatus, items);
    rebuildLanes();
    emit changed();
    // Without a ticket id the server has nothing to update. The move stays on this screen until
    // the next board, and the result is false because no server took it.
    if (order.kitchenTicketId <= 0)
        co_return false;
    const qint64 ticketId = order.kitchenTicketId;
    KitchenRequest request = [ticketId, newStatus](PosApi *api, PosSession session, QString token) {
        return api->updateKitchenTicketStatus(std::move(session), std::move(token), ticketId, newStatus);
    };
    QCoro::Task<bool> sending = sendToServer(std::move(request), false, order);
    const bool taken = co_await std::move(sending);
    co_return taken;
}

QCoro::Task<bool> KitchenController::sendToServer(KitchenRequest request, bool refreshAfterSuccess,
                                                  std::optional<KitchenBoardOrder> before)
{
    if (!m_api || !hasCredentials())
        co_return false;
    const PosSession session = *m_session;
    const QString token = *kitchenToken;
    QPointer<KitchenController> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> sending = request(m_api, session, token);
        co_await std::move(sending);
    } catch (...) {
        // The failure is kept for later because co_await is not allowed inside a catch handler,
        // and the repair below has to wait for a refresh.
        failure = std::current_exception();
    }
    if (!self)
        co_return !failure;
    // A failed update is repaired from the server; a failed priority bump changes nothing.
    if (bool(failure) != refreshAfterSuccess)
        co_await self->refreshBoard(true);
    // An answered refusal ends here without a message, as the refresh above has already asked for
    // the server's state. Only a change that got no answer goes on to the notice.
    if (!self || !failure || !unanswered(failure))
        co_return !failure;
    // The server never saw the change: the cook must not believe it was made.
    if (before && self->m_boardUnanswered)
        self->restoreTicket(*before);
    emit self->actionRefused(PosTranslationStore::text(QStringLiteral("kitchenChangeNotSaved"),
                                                       QStringLiteral("Not saved: the server could not be reached.")));
    co_return false;
}

void KitchenController::restoreTicket(const KitchenBoardOrder &before)
{
    KitchenBoard board = m_board;
    // The ticket is removed from all four lists first, wherever the move had put it, so that it
    // cannot appear twice.
    for (const QString &status : {word("pending"), word("confirmed"), word("preparing"), word("ready")})
        board.listFor(status)->removeIf([&before](const KitchenBoardOrder &o) { return o.isSameTicket(before); });
    if (QList<KitchenBoardOrder> *list = board.listFor(before.status)) {
        list->append(before);
        *list = sortKitchenOrders(std::move(*list), KitchenTicketSort::priority);
    }
    m_board = std::move(board);
    // The lists are kept in priority order, while the order chosen by the user is applied here,
    // when the lanes are built.
    rebuildLanes();
    emit changed();
}

QCoro::Task<void> KitchenController::toggleItemReady(KitchenBoardOrder order, KitchenBoardItem item,
                                                     std::optional<QString> status)
{
    // An item without a server id cannot be updated, and a locked one must not change, so both are
    // turned away before the board is touched.
    if (m_disposed || !hasCredentials() || item.id <= 0 || item.isLocked())
        co_return;
    const QString next = status.value_or(nextKitchenItemStatus(item.kitchenStatus));
    // A missing status counts as pending, so asking for pending on such an item sends nothing.
    if (next == item.kitchenStatus.value_or(word("pending")))
        co_return;
    m_board = applyKitchenItemStatus(m_board, order, item, next);
    rebuildLanes();
    emit changed();
    const qint64 itemId = item.id;
    KitchenRequest request = [itemId, next](PosApi *api, PosSession session, QString token) {
        return api->updateKitchenItemStatus(std::move(session), std::move(token), itemId, next);
    };
    // The whole order is passed as the earlier state, so an unanswered change restores the ticket
    // with all its items and not just this one.
    co_await sendToServer(std::move(request), false, order);
}

QCoro::Task<void> KitchenController::bumpPriority(KitchenBoardOrder order)
{
    if (m_disposed || !hasCredentials())
        co_return;
    const qint64 orderId = order.id;
    KitchenRequest request = [orderId](PosApi *api, PosSession session, QString token) {
        return api->bumpKitchenPriority(std::move(session), std::move(token), orderId);
    };
    // The board is not changed beforehand. The new place is known only to the server, so a
    // successful bump is followed by a refresh.
    co_await sendToServer(std::move(request), true);
}

QCoro::Task<bool> KitchenController::clearHandoffForOrderNumber(QString orderNumber)
{
    // Numbers and tokens are compared trimmed and in upper case, so " a12 " finds A12. The order
    // id is compared with the trimmed text as given.
    const QString given = orderNumber.trimmed();
    const QString wanted = given.toUpper();
    if (wanted.isEmpty() || m_disposed || !hasCredentials())
        co_return false;
    // Only a ticket the kitchen has finished is handed over by a scan.
    QList<KitchenBoardOrder> matches;
    for (const KitchenBoardOrder &order : m_board.ready) {
        if (order.orderNumber.trimmed().toUpper() == wanted || QString::number(order.id) == given ||
            order.token.value_or(QString()).trimmed().toUpper() == wanted)
            matches.append(order);
    }
    QPointer<KitchenController> self(this);
    if (matches.isEmpty()) {
        // The ticket may have become ready since the last poll. The refresh brings it in for the
        // next scan, but this one still reports false.
        co_await refreshBoard(true);
        co_return false;
    }
    // Cleared only when the server took the delivery: a refusal leaves the ticket on the board.
    bool taken = false;
    for (const KitchenBoardOrder &order : matches) {
        QCoro::Task<bool> moving = moveTicket(order, word("delivered"));
        const bool delivered = co_await std::move(moving);
        if (!self)
            co_return taken || delivered;
        // One accepted delivery is enough for true, even when another matching ticket was refused.
        // The loop runs over copies, because moveTicket replaces m_board.
        taken = taken || delivered;
    }
    co_await refreshBoard(true);
    co_return taken;
}

QCoro::Task<void> KitchenController::setKitchenFilter(std::optional<qint64> stationId)
{
    m_kitchenFilter = stationId;
    // Stored per branch, since station ids belong to one. Without a session the choice is kept in
    // memory only.
    if (m_session)
        persistKitchenFilter(m_session->branchId, stationId);
    emit changed();
    // The server applies the filter, so the board has to be fetched anew; until then the old
    // station's tickets remain.
    co_await refreshBoard(false);
}

void KitchenController::setTicketSort(KitchenTicketSort sort)
{
    if (sort == m_ticketSort)
        return;
    m_ticketSort = sort;
    // Sorting needs no request: the lanes are built again from the board already held.
    rebuildLanes();
    emit changed();
}

void KitchenController::setChannelFilter(std::optional<QString> key)
{
    // An empty key means no filter, which lets requestChannelFilter clear it with an empty string.
    if (key && key->isEmpty())
        key.reset();
    if (key == m_channelFilter)
        return;
    m_channelFilter = key;
    emit changed();
}

QCoro::Task<void> KitchenController::setKotResetTime(QTime time)
{
    // Seconds are dropped: 04:30:45 becomes 04:30.
    m_kotResetTime = QTime(time.hour(), time.minute());
    QPointer<KitchenController> self(this);
    co_await KotResetTimeSettings::save(m_kotResetTime);
    if (!self)
        co_return;
    emit changed();
    // Orders dropped by the old reset time are no longer in m_board, so an earlier time can bring
    // them back only through a new fetch.
    co_await refreshBoard(true);
}

// ---------------------------------------------------------------- QML entries

void KitchenController::requestRefresh()
{
    runDetached(refreshOrRestart());
}

void KitchenController::requestTicketSort(const QString &sortName)
{
    if (const auto sort = ticketSortFromName(sortName))
        setTicketSort(*sort);
}

void KitchenController::requestChannelFilter(const QString &key)
{
    setChannelFilter(key);
}

void KitchenController::requestKitchenFilter(const QVariant &stationId)
{
    // An invalid or null value means all stations. A value that is not a number is ignored and
    // does not clear the current filter.
    std::optional<qint64> id;
    if (stationId.isValid() && !stationId.isNull()) {
        bool ok = false;
        const qint64 value = stationId.toLongLong(&ok);
        if (!ok)
            return;
        id = value;
    }
    runDetached(setKitchenFilter(id));
}

void KitchenController::runDetached(QCoro::Task<void> task)
{
    // Dropping the task leaves it running; it frees itself when done.
    runCaught(QPointer<KitchenController>(this), std::move(task));
}

// ---------------------------------------------------------------- stop

void KitchenController::stop()
{
    // Raised first, so starts and board fetches still waiting see on their return that their
    // sign-in is over. The board and m_lastVenue are kept, which lets the same venue carry on
    // where it was.
    ++m_generation;
    m_retryTimer.stop();
    m_pollTimer.stop();
    m_autoDeliverTimer.stop();
    kitchenToken.reset();
    m_session.reset();
    m_tokenProvider = {};
    m_running = false;
    m_boardUnanswered = false;
    if (m_starting) {
        // Cleared before the signal, so a waiter that resumes finds the controller stopped and a
        // new start is not held up by the old one.
        m_starting = false;
        emit startEnded();
    }
}

void KitchenController::dispose()
{
    if (m_disposed)
        return;
    // stop also releases callers waiting for a start. Once the flag below is set, later starts,
    // refreshes and ticket actions return at once.
    stop();
    m_disposed = true;
}
