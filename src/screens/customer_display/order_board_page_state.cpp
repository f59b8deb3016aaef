/*
 * Turns the customer display controller's state into what the order board page shows, and runs the
 * page's buttons. Each controller change arrives in controllerChanged, which rebuilds the two
 * token columns only when their tokens differ and then tells the page to read the other values
 * again; the clock ticks on its own signal. Buttons start coroutines that nobody awaits, so after
 * a wait they check through a QPointer that this object still exists. The PIN steps and the setup
 * save share m_setupUnlocked. close() ends the timer, the controller and the customer screen flag,
 * and the destructor calls it too.
 */
#include "screens/customer_display/order_board_page_state.h"

#include <QLocale>

#include <algorithm>

#include "app/pos_display_mode.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/display_tasks.h"
#include "widgets/pos_toast_host.h"

OrderBoardPageState::OrderBoardPageState(CustomerDisplayController::Inputs inputs, CustomerVoiceService *voice,
                                         QObject *parent)
    : QObject(parent),
      m_controller(std::make_unique<CustomerDisplayController>(std::move(inputs), voice)),
      m_voice(voice)
{
    connect(m_controller.get(), &CustomerDisplayController::changed, this, &OrderBoardPageState::controllerChanged);
    if (m_voice) {
        connect(m_voice, &CustomerVoiceService::changed, this, &OrderBoardPageState::changed);
        // Detached because a constructor cannot await; the settings may arrive after the page is
        // already up.
        display_tasks::detach(m_voice->loadSettings());
        m_voice->setCustomerScreenActive(true);
    }
    m_toast = [](const QString &text) { showPosSnackBar(text, 2000); };
    // Set before the first tick, so the time and date texts are valid during the first second.
    m_now = QDateTime::currentDateTime();
    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, [this]() {
        // The clock is looked up on every tick, so one given later through setClock takes over
        // without restarting the timer.
        m_now = m_clock ? m_clock() : QDateTime::currentDateTime();
        emit clockChanged();
    });
    m_clockTimer.start();
}

OrderBoardPageState::~OrderBoardPageState()
{
    // Runs while the members still exist, and does nothing if the page has already closed itself.
    close();
}

void OrderBoardPageState::setClock(std::function<QDateTime()> clock)
{
    // The clock is called here at once, so it must hold a callable. The controller gets the same
    // one, so both tell the same time.
    m_clock = std::move(clock);
    m_controller->setClock(m_clock);
    m_now = m_clock();
    emit clockChanged();
}

QString OrderBoardPageState::restaurantName() const
{
    return m_controller->state().restaurantName;
}

QString OrderBoardPageState::branchName() const
{
    return m_controller->state().branchName;
}

bool OrderBoardPageState::online() const
{
    // Online means only that the controller's state holds no error message; nothing is probed
    // here.
    return !m_controller->state().errorMessage.has_value();
}

QString OrderBoardPageState::errorMessage() const
{
    return m_controller->state().errorMessage.value_or(QString());
}

QVariantList OrderBoardPageState::tiles(const QList<CustomerDisplayOrder> &orders, QSet<QString> &shown) const
{
    QVariantList out;
    QSet<QString> now;
    for (const CustomerDisplayOrder &order : orders) {
        // With A1 already shown, a list of A1 and A2 marks only A2 as entering. Before the first
        // load has been shown, no tile is marked.
        const bool enters = m_firstLoadShown && !shown.contains(order.token);
        out.append(QVariantMap{{QStringLiteral("token"), order.token}, {QStringLiteral("enters"), enters}});
        now.insert(order.token);
    }
    // Replaced rather than added to, so a token that leaves the column and comes back enters
    // again.
    shown = now;
    return out;
}

void OrderBoardPageState::controllerChanged()
{
    const CustomerDisplayState &state = m_controller->state();
    const auto tokensOf = [](const QVariantList &rows) {
        QStringList tokens;
        for (const QVariant &row : rows)
            tokens.append(row.toMap().value(QStringLiteral("token")).toString());
        return tokens;
    };
    QStringList preparingNow, readyNow;
    for (const CustomerDisplayOrder &order : state.preparing)
        preparingNow.append(order.token);
    for (const CustomerDisplayOrder &order : state.ready)
        readyNow.append(order.token);
    // The comparison includes the order, so a mere reshuffle also rebuilds. Both columns are
    // rebuilt together; in the one that did not change every token is already in its shown set, so
    // none of its tiles enters a second time.
    if (preparingNow != tokensOf(m_preparing) || readyNow != tokensOf(m_ready)) {
        m_preparing = tiles(state.preparing, m_shownPreparing);
        m_ready = tiles(state.ready, m_shownReady);
        emit tokensChanged();
    }
    // Must come after the tiles are built. The update that ends loading still sees false and
    // places its tokens without an entrance; a token added by the next update gets one.
    if (!state.isLoading)
        m_firstLoadShown = true;
    emit changed();
}

QVariantList OrderBoardPageState::preparing() const
{
    return m_preparing;
}

QVariantList OrderBoardPageState::ready() const
{
    return m_ready;
}

QString OrderBoardPageState::timeText() const
{
    return m_now.toString(QStringLiteral("HH:mm:ss"));
}

QString OrderBoardPageState::dateText() const
{
    // The English locale keeps day and month names the same whatever language the system uses.
    return QLocale(QLocale::English).toString(m_now.date(), QStringLiteral("ddd d MMM")).toUpper();
}

bool OrderBoardPageState::voiceEnabled() const
{
    return m_voice && m_voice->announcementsEnabled();
}

QString OrderBoardPageState::voiceLabel() const
{
    // The label names what a press will do, not the present state.
    return voiceEnabled() ? QStringLiteral("Mute voice") : QStringLiteral("Enable voice");
}

QString OrderBoardPageState::fullScreenLabel() const
{
    return m_fullScreen ? QStringLiteral("Exit fullscreen") : QStringLiteral("Fullscreen");
}

bool OrderBoardPageState::savingSetup() const
{
    return m_controller->state().isSavingSetup;
}

QString OrderBoardPageState::setupSlug() const
{
    return m_controller->state().restaurantSlug;
}

QString OrderBoardPageState::setupBranchText() const
{
    const qint64 id = m_controller->state().branchId;
    // Branch ids count from 1, so an unset id leaves the field blank instead of showing 0.
    return id >= 1 ? QString::number(id) : QString();
}

int OrderBoardPageState::gridColumns(qreal columnWidth, bool readyColumn)
{
    // The fraction is cut off: 1000 px gives 4 ready columns (4.5) or 5 preparing columns (5.3). A
    // narrow 300 px ready column works out at 1 and is raised to 2.
    const int columns = int(columnWidth / (readyColumn ? 220.0 : 190.0));
    return std::clamp(columns, 2, readyColumn ? 4 : 5);
}

QVariantMap OrderBoardPageState::tileGrid(qreal width, qreal height, int count, bool readyColumn)
{
    const qreal aspect = readyColumn ? 1.05 : 1.3; // a tile's width over its height
    constexpr qreal smallestHeight = 72;           // below this a token no longer reads across a room
    const int first = gridColumns(width, readyColumn);
    int columns = first;
    // This height stands when the width or height is not yet positive, as before the page is laid
    // out.
    qreal cellHeight = width / first / aspect;
    if (width > 0 && height > 0) {
        // The column count that gives the tallest tiles with every tile in view.
        qreal best = -1;
        // Ten ready tiles in 900 by 400 start at 4 columns: 3 rows allow 133 px. Five columns need
        // 2 rows and allow 171 px, limited by the tile's shape; six allow only 143, so five wins.
        // With no tiles only the first count is tried.
        for (int c = first; c <= std::max(first, count); ++c) {
            // Division rounded up, so 10 tiles in 4 columns take 3 rows; at least 1 keeps the
            // height division valid when there are no tiles.
            const int rows = std::max(1, (count + c - 1) / c);
            const qreal tall = std::min(width / c / aspect, height / rows);
            // Strictly greater, so on a tie the fewer and wider columns stay.
            if (tall > best) {
                best = tall;
                columns = c;
            }
        }
        // The floor never exceeds the height the tile's shape gives. Thirty preparing tiles in 380
        // by 200 fit best at 6 columns and 40 px; the floor is the smaller of 72 and 48.7, so
        // tiles become 48.7 px and the 5 rows run past the height.
        cellHeight = std::max(best, std::min(smallestHeight, width / columns / aspect));
    }
    return QVariantMap{{QStringLiteral("columns"), columns},
                       {QStringLiteral("cellWidth"), width / columns},
                       {QStringLiteral("cellHeight"), cellHeight}};
}

void OrderBoardPageState::start()
{
    PosDisplayMode::setEnabled(true);
    QPointer<OrderBoardPageState> self(this);
    // A zero timer waits for the event loop, and the page may close before it fires, hence the
    // check of m_closed.
    QTimer::singleShot(0, this, [self]() {
        if (self && !self->m_closed)
            display_tasks::detach(self->m_controller->showOrderBoard());
    });
}

void OrderBoardPageState::retry()
{
    display_tasks::detach(m_controller->pollNow());
}

QCoro::Task<void> OrderBoardPageState::toggleVoiceNow()
{
    if (!m_voice)
        co_return;
    QPointer<OrderBoardPageState> self(this);
    QPointer<CustomerVoiceService> voice = m_voice;
    // Decided before the first wait, so the test announcement and the toast match this press even
    // if the setting changes meanwhile.
    const bool enable = !voice->announcementsEnabled();
    co_await voice->setEnabled(enable);
    if (enable && voice)
        co_await voice->testAnnouncement();
    // The service may outlive the page: the switch still takes effect, but a closed page shows no
    // toast.
    if (!self || self->m_closed)
        co_return;
    emit self->changed();
    self->m_toast(enable ? QStringLiteral("Voice announcements enabled (Testing Token 1)")
                         : QStringLiteral("Voice announcements muted"));
}

void OrderBoardPageState::toggleVoice()
{
    display_tasks::detach(toggleVoiceNow());
}

void OrderBoardPageState::toggleFullScreen()
{
    // This object's own flag, flipped alongside PosDisplayMode rather than read from it; the
    // button's label follows the flag.
    m_fullScreen = !m_fullScreen;
    emit changed();
    PosDisplayMode::toggle();
}

void OrderBoardPageState::clearSetupError()
{
    if (m_setupError.isEmpty())
        return;
    m_setupError.clear();
    emit changed();
}

void OrderBoardPageState::requestSetup()
{
    // Locks again on each request when a PIN check is set, so a PIN accepted earlier does not open
    // the sheet a second time.
    m_setupUnlocked = !m_pinCheck;
    if (m_setupUnlocked) {
        emit setupOpenRequested();
        return;
    }
    if (!m_pinError.isEmpty()) {
        m_pinError.clear();
        emit changed();
    }
    emit pinRequested();
}

// The PIN is taken by value because submitPin detaches this coroutine and its caller's string may
// be gone before the check ends.
QCoro::Task<void> OrderBoardPageState::submitPinNow(QString pin)
{
    // One check at a time: a second press while the first is awaited is dropped.
    if (m_checkingPin || !m_pinCheck)
        co_return;
    QPointer<OrderBoardPageState> self(this);
    m_checkingPin = true;
    m_pinError.clear();
    emit changed();
    QString refusal;
    try {
        QCoro::Task<QString> checking = m_pinCheck(pin.trimmed());
        refusal = co_await std::move(checking);
    } catch (const std::exception &error) {
        refusal = QString::fromUtf8(error.what());
    }
    // The object may have been destroyed during the check, so members are reached through self
    // only after this test.
    if (!self)
        co_return;
    self->m_checkingPin = false;
    self->m_pinError = refusal;
    // An empty refusal means the PIN was right. saveSetupNow reads this flag before it saves.
    self->m_setupUnlocked = refusal.isEmpty();
    emit self->changed();
    if (self->m_setupUnlocked)
        emit self->setupOpenRequested();
}

void OrderBoardPageState::submitPin(const QString &pin)
{
    display_tasks::detach(submitPinNow(pin));
}

QCoro::Task<void> OrderBoardPageState::saveSetupNow(QString slug, QString branchText)
{
    // Only a sheet opened with the staff PIN saves.
    if (!m_setupUnlocked && m_pinCheck)
        co_return;
    QPointer<OrderBoardPageState> self(this);
    bool ok = false;
    // ok turns false for blank text, for anything that is not a whole number and for a number too
    // large for 64 bits.
    const qint64 branch = branchText.trimmed().toLongLong(&ok);
    QString refusal;
    if (CustomerDisplayRepository::slugFrom(slug).isEmpty())
        refusal = QStringLiteral("Enter the restaurant slug.");
    else if (!ok || branch <= 0)
        refusal = QStringLiteral("Enter the branch ID as a number, such as 1.");
    else if (!m_knownBranches.isEmpty() && !m_knownBranches.contains(branch))
        refusal = QStringLiteral("Branch %1 is not one of this restaurant's branches.").arg(branch);
    // Runs for accepted fields too, which clears the refusal left by an earlier attempt; an
    // unchanged text sends no signal.
    if (refusal != m_setupError) {
        m_setupError = refusal;
        emit changed();
    }
    if (!refusal.isEmpty())
        co_return;
    // The token and terminal as they were when the sheet opened: it has no fields for them.
    const CustomerDisplayState opened = m_controller->state();
    // opened is a copy, so its token and terminal code stay fixed while the save changes the
    // controller's state.
    co_await m_controller->saveSetup(ok ? branch : 0, slug, opened.syncToken, opened.terminalCode);
    if (self)
        emit self->setupSaved();
}

void OrderBoardPageState::saveSetup(const QString &slug, const QString &branchText)
{
    display_tasks::detach(saveSetupNow(slug, branchText));
}

void OrderBoardPageState::leaveForKitchen()
{
    if (m_closed)
        return;
    // Set before the signals, so a slot that handles the closing can already read kitchenAsked().
    m_kitchenAsked = true;
    emit kitchenRequested();
    emit closeRequested();
}

void OrderBoardPageState::close()
{
    if (m_closed)
        return;
    // Set first, so a second call, including the destructor's, returns at once, and a start()
    // still waiting on its timer loads nothing.
    m_closed = true;
    m_clockTimer.stop();
    m_controller->dispose();
    if (m_voice)
        m_voice->setCustomerScreenActive(false);
}
