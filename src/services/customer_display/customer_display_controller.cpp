/*
 * Keeps a customer-facing screen current by polling a repository, either for the order board or
 * for one terminal's cart. Choosing a mode runs load, which reads the setup into the state, polls
 * once and then starts the repeating timer. A cart reply is copied into the state, while a board
 * reply goes through applyBoard, which merges it with the ready list, entry times and announced
 * and expired sets held here. Those times and sets are stored under keys of the day, so a restart
 * can pick them up. State changes go through setState, which signals the views.
 */
#include "services/customer_display/customer_display_controller.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/display_tasks.h"
#include "services/pos_storage.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

const QString saveFailedText = QStringLiteral("The display setup could not be saved on this device.");

// Rethrows the stored exception to find its type: a CustomerDisplayException brings its own
// message to the screen, anything else becomes the general waiting text.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CustomerDisplayException &error) {
        return error.message();
    } catch (...) {
        return CustomerDisplayRepository::waitingText;
    }
}

} // namespace

CustomerDisplayController::CustomerDisplayController(Inputs inputs, CustomerVoiceService *voice, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_voice(voice)
{
    // A tick does not wait for the previous reply, so polls can overlap; poll sorts that out with
    // its serial numbers.
    connect(&m_timer, &QTimer::timeout, this, [this]() { display_tasks::detach(poll()); });
}

CustomerDisplayController::~CustomerDisplayController() = default;

QDateTime CustomerDisplayController::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// Month and day are not zero-padded: 5 March 2024 gives "cust_board_2024_3_5". Loading and saving
// must build the same text, or the day's stored sets are not found.
QString CustomerDisplayController::dayPrefix(const QDate &date)
{
    return QStringLiteral("cust_board_%1_%2_%3").arg(date.year()).arg(date.month()).arg(date.day());
}

// The identity of an order in the ready list, the sets and the stored times. Token " 12 " gives
// "12"; a blank token with order number "A-7" gives "A-7". It is empty when both are blank, and
// applyBoard skips such orders.
QString CustomerDisplayController::orderKey(const CustomerDisplayOrder &order)
{
    const QString token = order.token.trimmed();
    return token.isEmpty() ? order.orderNumber.trimmed() : token;
}

void CustomerDisplayController::setState(const CustomerDisplayState &state)
{
    // The state is stored even after dispose; only the signal is held back.
    m_state = state;
    if (!m_disposed)
        emit changed();
}

void CustomerDisplayController::dispose()
{
    m_timer.stop();
    m_disposed = true;
}

QCoro::Task<void> CustomerDisplayController::showOrderBoard()
{
    m_mode = Mode::board;
    // Dropping the overrides of an earlier cart display makes load fall back to the branch and
    // terminal of the setup.
    m_branchOverride.reset();
    m_terminalOverride.reset();
    co_await load();
}

QCoro::Task<void> CustomerDisplayController::showCartDisplay(std::optional<qint64> branchId,
                                                             std::optional<QString> terminalCode)
{
    m_mode = Mode::cart;
    m_branchOverride = branchId;
    m_terminalOverride = CustomerDisplayRepository::normalizedTerminal(terminalCode);
    co_await load();
}

QCoro::Task<void> CustomerDisplayController::load()
{
    // The controller may be destroyed while the coroutine is suspended, so self is checked after
    // the wait before a member is touched.
    QPointer<CustomerDisplayController> self(this);
    const CustomerDisplaySetup setup = co_await m_repository.readSetup(m_inputs.bootstrap, m_inputs.session,
                                                                       m_inputs.terminal);
    if (!self)
        co_return;
    CustomerDisplayState next = m_state;
    next.restaurantName = setup.restaurantName;
    next.restaurantSlug = setup.restaurantSlug;
    next.branchName = setup.branchName;
    // An override given to showCartDisplay wins over the setup; without one the setup's value is
    // used.
    next.branchId = m_branchOverride.value_or(setup.branchId);
    next.terminalCode = m_terminalOverride.value_or(setup.terminalCode);
    next.syncToken = setup.syncToken;
    setState(next);
    if (!m_state.needsSetup() && !m_state.terminalCode.trimmed().isEmpty()) {
        co_await poll();
        // dispose may have run during the poll; starting the timer now would undo its stop.
        if (!self || m_disposed)
            co_return;
        m_timer.start(m_interval);
    } else {
        next = m_state;
        next.isLoading = false;
        next.errorMessage = setupMissingText;
        setState(next);
    }
}

QCoro::Task<void> CustomerDisplayController::pollNow()
{
    co_await poll();
}

QCoro::Task<void> CustomerDisplayController::poll()
{
    QPointer<CustomerDisplayController> self(this);
    // The serial numbers polls in the order they start, whatever order their replies come in. The
    // mode is copied as well, so this poll keeps to one kind of request even if the screen
    // switches while it waits.
    const quint64 serial = ++m_pollSerial;
    const Mode mode = m_mode;
    ++m_inFlight;
    std::optional<CustomerBoardSnapshot> board;
    std::optional<CustomerCart> cart;
    std::exception_ptr failure;
    try {
        if (mode == Mode::cart) {
            cart = co_await m_repository.pollCart(m_state.branchId, m_inputs.serverUrl, m_state.syncToken,
                                                  m_state.terminalCode);
        } else {
            board = co_await m_repository.pollBoard(m_state.branchId, m_state.restaurantSlug, m_inputs.serverUrl,
                                                    m_inputs.session, m_state.terminalCode);
        }
    } catch (...) {
        // co_await is not allowed inside a catch block, and the checks below apply to failures
        // too, so the exception is kept and handled after them.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_inFlight;
    // A reply overtaken by a newer one that was already shown is stale.
    if (serial < m_appliedSerial)
        co_return;
    m_appliedSerial = serial;
    // Copied after the wait, so changes made to the state meanwhile are kept.
    CustomerDisplayState next = m_state;
    next.isLoading = false;
    if (failure) {
        // Only the message and the loading flag change; the last good board or cart stays in the
        // state.
        next.errorMessage = failureText(failure);
        setState(next);
        co_return;
    }
    if (cart) {
        next.cart = *cart;
        // A cart without names or a terminal code leaves the values already shown.
        next.restaurantName = cart->restaurantName.value_or(next.restaurantName);
        next.branchName = cart->branchName.value_or(next.branchName);
        next.terminalCode = cart->terminalCode.value_or(next.terminalCode);
        next.lastUpdated = now();
        next.errorMessage.reset();
        setState(next);
        co_return;
    }
    applyBoard(*board);
}

// Merges one board reply into the ready list in steps that depend on their order: drop expired
// keys, add and announce new ones, rebuild the list from the reply, expire old entries, store,
// then publish.
void CustomerDisplayController::applyBoard(const CustomerBoardSnapshot &snapshot)
{
    loadPersistedState();
    const QDateTime current = now();

    QList<CustomerDisplayOrder> readyNow;
    QHash<QString, CustomerDisplayOrder> byKey;
    for (const CustomerDisplayOrder &order : snapshot.ready) {
        const QString key = orderKey(order);
        // An expired key stays out even while the server still reports it as ready; otherwise it
        // would return with a fresh entry time.
        if (key.isEmpty() || m_expired.contains(key))
            continue;
        readyNow.append(order);
        byKey.insert(key, order);
    }
    static const QRegularExpression notAlphanumeric(QStringLiteral("[^0-9a-zA-Z]"));
    bool storeChanged = false;
    for (const CustomerDisplayOrder &order : std::as_const(readyNow)) {
        const QString key = orderKey(order);
        // An entry time outlives the order's absence from a reply. A token that leaves and comes
        // back is therefore not new: it keeps its first time and is not announced again.
        if (m_readyEntry.contains(key))
            continue;
        m_readyEntry.insert(key, current);
        storeChanged = true;
        // The newest stands first; those of one poll end in reverse reply order.
        m_ready.prepend(order);
        if (m_announced.contains(key))
            continue;
        // Marked before the voice is considered, so a token counts as announced even when there is
        // no voice service. The set answers lookups; the list beside it keeps the order for
        // storage.
        m_announced.insert(key);
        m_announcedOrder.append(key);
        QString spoken = order.token.trimmed();
        // Only the order number is stripped for speech: "A-12" is spoken as "A12", while a token
        // is passed on as it stands.
        if (spoken.isEmpty())
            spoken = QString(order.orderNumber).remove(notAlphanumeric);
        if (!spoken.isEmpty() && m_voice)
            m_voice->announceReadyToken(spoken);
    }
    // Tokens still ready keep their places, with the server's latest record.
    QList<CustomerDisplayOrder> kept;
    // Guards against duplicates: a key repeated in the reply or the list is placed once, with the
    // last record of the reply, since byKey overwrites. With m_ready [C, B, A] and a reply of A,
    // C, D where D is already timed, B drops out and the result is C, A, D.
    QSet<QString> placed;
    for (const CustomerDisplayOrder &order : std::as_const(m_ready)) {
        const QString key = orderKey(order);
        if (byKey.contains(key) && !placed.contains(key)) {
            placed.insert(key);
            kept.append(byKey.value(key));
        }
    }
    // One known from before (an earlier poll, or the day's store after a
    // restart) comes back at the end, in the server's order.
    for (const CustomerDisplayOrder &order : std::as_const(readyNow)) {
        const QString key = orderKey(order);
        if (!placed.contains(key)) {
            placed.insert(key);
            kept.append(byKey.value(key));
        }
    }
    m_ready = kept;
    QSet<QString> expiredNow;
    for (auto it = m_readyEntry.begin(); it != m_readyEntry.end();) {
        // An entry expires once its age reaches readyLifetimeMs exactly. The iterator moves on
        // through erase in that case, so the loop header has no increment.
        if (it.value().msecsTo(current) < readyLifetimeMs) {
            ++it;
            continue;
        }
        if (!m_expired.contains(it.key())) {
            m_expired.insert(it.key());
            m_expiredOrder.append(it.key());
        }
        expiredNow.insert(it.key());
        it = m_readyEntry.erase(it);
    }
    if (!expiredNow.isEmpty()) {
        storeChanged = true;
        // The list was rebuilt before expiry was checked, so tokens that ran out in this very poll
        // are still in it and must be taken out here.
        m_ready.removeIf([&](const CustomerDisplayOrder &order) { return expiredNow.contains(orderKey(order)); });
    }
    // The stored sets only change with them (or with the day).
    const QString day = dayPrefix(current.date());
    // When the date changes, the sets are written once under the new day's keys even if no token
    // changed.
    if (storeChanged || day != m_savedDay) {
        persistState();
        m_savedDay = day;
    }

    CustomerDisplayState next = m_state;
    next.isLoading = false;
    next.preparing = snapshot.preparing;
    next.ready = m_ready;
    next.history = snapshot.orders;
    next.cart = snapshot.cart;
    next.lastUpdated = current;
    next.errorMessage.reset();
    setState(next);
}

// Runs on the first board reply, before any order is compared, so tokens stored earlier that day
// are recognised as known. Exceptions end in the log and the board goes on with whatever was read
// up to then.
void CustomerDisplayController::loadPersistedState()
{
    if (m_persistLoaded)
        return;
    // Set before reading, so a failed load is not tried again on later polls.
    m_persistLoaded = true;
    try {
        const auto preferences = PosStorage::openPreferences();
        const QString prefix = dayPrefix(now().date());
        auto readList = [&](const QString &key, QSet<QString> &set, QList<QString> &order) {
            if (!preferences->contains(key))
                return;
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(preferences->value(key).toString().toUtf8(), &error);
            // Throwing leaves the whole load, so the entries that would be read after this one are
            // skipped too.
            if (error.error != QJsonParseError::NoError || !document.isArray())
                throw JsonFormatError(key + QStringLiteral(" is not a JSON list"));
            for (const QJsonValue &value : document.array()) {
                const QString text = json::textForm(value).value_or(QStringLiteral("null"));
                if (!set.contains(text)) {
                    set.insert(text);
                    order.append(text);
                }
            }
        };
        readList(prefix + QStringLiteral("_announced"), m_announced, m_announcedOrder);
        readList(prefix + QStringLiteral("_expired"), m_expired, m_expiredOrder);
        const QString timesKey = prefix + QStringLiteral("_entry_times");
        if (preferences->contains(timesKey)) {
            QJsonParseError error{};
            const QJsonDocument document =
                QJsonDocument::fromJson(preferences->value(timesKey).toString().toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !document.isObject())
                throw JsonFormatError(timesKey + QStringLiteral(" is not a JSON object"));
            const QJsonObject times = document.object();
            for (auto it = times.begin(); it != times.end(); ++it) {
                if (it.value().isNull())
                    continue;
                // The smallest qint64 serves as the "not an integer" mark, because toInteger
                // returns its default for a fraction. A stored 1.5 or a text thus ends in the
                // exception below, while 1700000000000 is taken as milliseconds.
                const qint64 sentinel = std::numeric_limits<qint64>::min();
                const qint64 ms = it.value().isDouble() ? it.value().toInteger(sentinel) : sentinel;
                if (ms == sentinel)
                    throw JsonFormatError(QStringLiteral("entry time of ") + it.key() + QStringLiteral(" is not an integer"));
                m_readyEntry.insert(it.key(), QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
            }
        }
    } catch (...) {
        qDebug().noquote() << "[CustomerDisplay] persist load: " + display_tasks::errorText(std::current_exception());
    }
}

// Writes both lists in the order their keys were added, and the entry times as epoch milliseconds,
// the form loadPersistedState reads back. A failure is swallowed: the board then runs on from
// memory.
void CustomerDisplayController::persistState()
{
    try {
        const auto preferences = PosStorage::openPreferences();
        const QString prefix = dayPrefix(now().date());
        QJsonArray announced;
        for (const QString &key : std::as_const(m_announcedOrder))
            announced.append(key);
        QJsonArray expired;
        for (const QString &key : std::as_const(m_expiredOrder))
            expired.append(key);
        QJsonObject times;
        for (auto it = m_readyEntry.cbegin(); it != m_readyEntry.cend(); ++it)
            times.insert(it.key(), it.value().toMSecsSinceEpoch());
        auto compact = [](const auto &json) {
            return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
        };
        preferences->setValue(prefix + QStringLiteral("_announced"), compact(announced));
        preferences->setValue(prefix + QStringLiteral("_expired"), compact(expired));
        preferences->setValue(prefix + QStringLiteral("_entry_times"), compact(times));
        preferences->sync();
    } catch (...) {
    }
}

// Validates, stores, then shows a new setup. The texts are taken by value because a coroutine's
// reference parameters could dangle once it is suspended.
QCoro::Task<void> CustomerDisplayController::saveSetup(qint64 branchId, QString restaurantSlug, QString syncToken,
                                                       QString terminalCode)
{
    QPointer<CustomerDisplayController> self(this);
    CustomerDisplayState next = m_state;
    next.isSavingSetup = true;
    next.errorMessage.reset();
    setState(next);

    const QString slug = CustomerDisplayRepository::slugFrom(restaurantSlug);
    const QString terminal = CustomerDisplayRepository::normalizedTerminal(terminalCode).value_or(QString());
    // The cleaned values are checked, not the typed ones, so input that reduces to nothing is
    // refused before anything is stored.
    if (slug.isEmpty() || branchId <= 0 || terminal.isEmpty()) {
        next = m_state;
        next.isSavingSetup = false;
        next.errorMessage = invalidSetupText;
        setState(next);
        co_return;
    }
    bool saved = false;
    try {
        co_await m_repository.saveSetup(branchId, slug, syncToken, terminal);
        saved = true;
    } catch (...) {
        if (self)
            qDebug().noquote() << "[CustomerDisplay] setup save: " + display_tasks::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Taken afresh because a poll may have changed the state during the save; reusing the earlier
    // copy would undo that.
    next = m_state;
    next.isSavingSetup = false;
    if (!saved) {
        next.errorMessage = saveFailedText;
        setState(next);
        co_return;
    }
    // The new setup enters the state only after it was stored, so a failed save leaves the screen
    // on the old one.
    next.restaurantSlug = slug;
    next.branchId = branchId;
    next.terminalCode = terminal;
    next.syncToken = syncToken.trimmed();
    next.errorMessage.reset();
    setState(next);
    // Polls at once with the new values instead of waiting for a timer tick.
    co_await poll();
}
