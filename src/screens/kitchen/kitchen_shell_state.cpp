/*
 * Backs the kitchen shell's QML: controllers come in as properties, and header texts, badge and
 * menu entries are computed from them on read. Nothing derived is cached; a single changed()
 * signal, relayed from the followed controllers and the translations, makes QML read everything
 * again. User actions go through the callbacks in m_neighbours and run as coroutines started by
 * runDetached(), which catches what they throw. Because the shell may be gone when a picker or
 * request ends, code after a co_await works through QPointer copies and isMounted(). The
 * controllers have to be set before boot(), which tries only once.
 */
#include "screens/kitchen/kitchen_shell_state.h"

#include <QDebug>
#include <QUrl>

#include "app/pos_display_mode.h"
#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "screens/kitchen/kitchen_theme.h"
#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "providers/pos_controller.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "screens/payment/sheet_await.h"
#include "screens/printer_setup/printer_setup_screen.h"
#include "services/kot_reset_time.h"
#include "services/offline/connectivity_service.h"
#include "services/pos_user_facing_error.h"
#include "theme/pos_theme.h"
#include "widgets/pos_time_picker.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"
#include "widgets/pos_appearance_pickers.h"
#include "widgets/pos_sound_settings.h"
#include "widgets/pos_update_dialogs.h"

// Turns the presenter's close callback into something a coroutine can wait for: awaitSheetAnswer
// hands in deliver, and the overlay calls it on closing. The overlay's result is ignored, so the
// bool only means "closed" and carries no answer.
QCoro::Task<void> showKotFilterOrderDialog(KitchenKotFilterOrder *filterOrder)
{
    // The upcast stores a plain QObject * in the variant, a form that QML reads as an object.
    QVariantMap properties{{QStringLiteral("filterOrder"), QVariant::fromValue(static_cast<QObject *>(filterOrder))}};
    std::function<void(std::function<void(bool)>)> start = [properties](std::function<void(bool)> deliver) {
        PosOverlayPresenter::instance()->open(PosOverlayForm::dialog,
                                              QUrl(QStringLiteral("qrc:/screens/kitchen/KotFilterOrderDialog.qml")),
                                              properties, 0, true,
                                              [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

// Same bridge as the filter dialog, but here the picker's own answer is passed through: an empty
// optional ends the wait just as a chosen time does.
QCoro::Task<std::optional<QTime>> showKotResetTimePicker(QTime initial)
{
    const QString title = PosTranslationStore::text(QStringLiteral("kitchenKotFlush"), QStringLiteral("KOT flush"));
    std::function<void(std::function<void(std::optional<QTime>)>)> start =
        [initial, title](std::function<void(std::optional<QTime>)> deliver) {
            showPosTimePicker(initial, title, std::move(deliver));
        };
    const std::optional<QTime> picked = co_await awaitSheetAnswer<std::optional<QTime>>(std::move(start));
    co_return picked;
}

KitchenShellState::KitchenShellState(QObject *parent) : QObject(parent)
{
    // Built before QML has set a single controller, which is why the callbacks look the
    // controllers up when called.
    m_neighbours = standardNeighbours();
    // Labels are translated on read, so a new translation revision has to reach QML as changed().
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this, &KitchenShellState::changed);
}

// Sets the same flag as dispose(), so isMounted() turns false even if the shell is destroyed
// without that call.
KitchenShellState::~KitchenShellState() { m_disposed = true; }

// Builds the default callbacks. They capture a QPointer instead of this, because a copy of the set
// can outlive the shell; with the shell gone, the ones that need its controllers see null
// pointers.
KitchenShellState::Neighbours KitchenShellState::standardNeighbours()
{
    QPointer<KitchenShellState> self(this);
    Neighbours n;
    // m_pos is read at call time, so a controller set or replaced after construction is the one
    // used. The local QPointer then belongs to the coroutine and no longer depends on the shell.
    n.switchMode = [self](PosWorkMode mode) -> QCoro::Task<void> {
        QPointer<PosController> pos = self ? self->m_pos : nullptr;
        if (pos)
            co_await pos->switchWorkMode(mode);
    };
    n.logout = [self]() -> QCoro::Task<void> {
        QPointer<PosController> pos = self ? self->m_pos : nullptr;
        if (pos)
            co_await pos->logout();
    };
    n.openAppearance = [self]() -> QCoro::Task<void> {
        QPointer<PosThemeController> theme = self ? self->m_theme : nullptr;
        QPointer<PosCategoryBarSettings> bar = self ? self->m_categoryBar : nullptr;
        co_await showPosAppearancePicker(QPointer<QObject>(self.data()), theme, bar);
    };
    n.openLanguage = [self]() -> QCoro::Task<void> {
        QPointer<PosLocaleController> locale = self ? self->m_locale : nullptr;
        co_await showPosLanguagePicker(QPointer<QObject>(self.data()), locale, true);
    };
    n.openSounds = []() { return showKitchenSoundSettingsDialog(); };
    n.openPrinterSetup = []() { return PrinterSetupScreen::open(); };
    n.openUpdates = [self]() -> QCoro::Task<void> {
        QPointer<PosController> pos = self ? self->m_pos : nullptr;
        co_await openPosUpdateCheckScreen(pos);
    };
    // Without a shell there is no filter order to show, so the dialog is not opened at all.
    n.openFilterOrder = [self]() -> QCoro::Task<void> {
        if (self)
            co_await showKotFilterOrderDialog(self->m_filterOrder);
    };
    n.toggleFullscreen = []() { return PosDisplayMode::toggle(); };
    n.isFullscreen = []() { return PosDisplayMode::isShownFullScreen(); };
    n.pickTime = showKotResetTimePicker;
    return n;
}

// Moves one relay from the old source to the new one. Dropping the old connection first keeps a
// replaced controller from still triggering updates. The connection is made by signal name, so a
// source must really have a changed() signal; a missing one shows up only at run time. The final
// emit also covers a null source, whose removal changes the derived values too.
void KitchenShellState::follow(QObject *source, QMetaObject::Connection &connection)
{
    disconnect(connection);
    connection = {};
    if (source)
        connection = connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
    emit changed();
}

// Setting the same pointer again stops here, which avoids a needless reconnect and a full re-read
// in QML.
void KitchenShellState::setPosController(PosController *controller)
{
    if (m_pos == controller)
        return;
    m_pos = controller;
    follow(controller, m_posConnection);
}

void KitchenShellState::setKitchen(KitchenController *kitchen)
{
    if (m_kitchen == kitchen)
        return;
    m_kitchen = kitchen;
    follow(kitchen, m_kitchenConnection);
}

QObject *KitchenShellState::posControllerObject() const { return m_pos; }
// An object of another class casts to null and therefore clears the controller, just as passing
// null does. The other object setters behave the same way.
void KitchenShellState::setPosControllerObject(QObject *object) { setPosController(qobject_cast<PosController *>(object)); }
QObject *KitchenShellState::kitchenObject() const { return m_kitchen; }
void KitchenShellState::setKitchenObject(QObject *object) { setKitchen(qobject_cast<KitchenController *>(object)); }
QObject *KitchenShellState::localeObject() const { return m_locale; }

void KitchenShellState::setLocaleObject(QObject *object)
{
    auto *locale = qobject_cast<PosLocaleController *>(object);
    if (m_locale == locale)
        return;
    m_locale = locale;
    follow(locale, m_localeConnection);
}

QObject *KitchenShellState::themeObject() const { return m_theme; }

QObject *KitchenShellState::categoryBar() const { return m_categoryBar; }

// The bar is only handed on to the appearance picker, so it is stored without being followed: its
// own later changes do not emit changed() here.
void KitchenShellState::setCategoryBar(QObject *object)
{
    auto *bar = qobject_cast<PosCategoryBarSettings *>(object);
    if (m_categoryBar == bar)
        return;
    m_categoryBar = bar;
    emit changed();
}

void KitchenShellState::setThemeObject(QObject *object)
{
    auto *theme = qobject_cast<PosThemeController *>(object);
    if (m_theme == theme)
        return;
    m_theme = theme;
    follow(theme, m_themeConnection);
}

QObject *KitchenShellState::filterOrderObject() const { return m_filterOrder; }

QObject *KitchenShellState::connectivityObject() const { return m_connectivity; }

// Keeps its own connection handling instead of using follow(), because this source is watched
// through statusChanged and not through a signal named changed().
void KitchenShellState::setConnectivityObject(QObject *object)
{
    auto *connectivity = qobject_cast<ConnectivityService *>(object);
    if (m_connectivity == connectivity)
        return;
    disconnect(m_connectivityConnection);
    m_connectivity = connectivity;
    if (connectivity)
        m_connectivityConnection =
            connect(connectivity, &ConnectivityService::statusChanged, this, &KitchenShellState::changed);
    emit changed();
}

// Has no equality check, so setting the same object again still emits changed().
void KitchenShellState::setFilterOrderObject(QObject *object)
{
    m_filterOrder = qobject_cast<KitchenKotFilterOrder *>(object);
    emit changed();
}

// Width starts at 0, so the shell counts as narrow until QML reports a size. At 899 it is narrow,
// at exactly 900 it is not.
void KitchenShellState::setWindowWidth(qreal width)
{
    // Ignores rounding noise in the reported width, which would otherwise rebuild the menu and
    // texts for no visible change.
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    emit changed();
}

// Empty as long as there is no kitchen, no bootstrap data or no name in it; the checks run in that
// order because each one guards the next dereference.
QString KitchenShellState::branchName() const
{
    if (!m_kitchen || !m_kitchen->bootstrap() || !m_kitchen->bootstrap()->branchName)
        return QString();
    return m_kitchen->bootstrap()->branchName->trimmed();
}

// Gives "3 active" for three orders, and "0 active" while no kitchen is set.
QString KitchenShellState::activeText() const
{
    const qsizetype count = m_kitchen ? m_kitchen->totalActive() : 0;
    return QString::number(count) + QLatin1Char(' ') + kitchenText("kitchenActiveOrders", "active");
}

QString KitchenShellState::connection() const
{
    // A known outage outranks the board's last answer, which may be minutes old.
    if (m_connectivity && m_connectivity->isOffline())
        return QStringLiteral("offline");
    // "Live" from the first frame on; only a board known to be unreachable says otherwise.
    if (!m_kitchen || m_kitchen->isLive())
        return QStringLiteral("live");
    // Reached only when the board is not live. An error means offline, and so does a running board
    // that has finished loading. A board that has not been started, or is still loading without an
    // error, falls through to "live".
    if (m_kitchen->error() || (m_kitchen->isRunning() && !m_kitchen->loading()))
        return QStringLiteral("offline");
    return QStringLiteral("live");
}

// Uses the same two rights that backAsync() tests, so when this is false back() has nowhere to go.
bool KitchenShellState::canLeave() const { return m_pos && (m_pos->canUseRegister() || m_pos->canUseCaptain()); }

// With the switcher hidden, one supported locale leaves nothing to choose, so at least two are
// needed.
bool KitchenShellState::languageOffered() const
{
    return m_locale && (m_locale->switcherVisible() || m_locale->supportedLocales().size() > 1);
}

bool KitchenShellState::refreshing() const { return m_kitchen && m_kitchen->refreshing(); }

// Asks the callback on each read and keeps no copy; a missing callback counts as not fullscreen.
bool KitchenShellState::fullscreen() const { return m_neighbours.isFullscreen && m_neighbours.isFullscreen(); }

QString KitchenShellState::themeTooltip() const
{
    return posThemeButtonTooltip(m_theme ? m_theme->mode() : PosThemeController::Mode::Light);
}

QVariantMap KitchenShellState::texts() const
{
    return {
        {QStringLiteral("title"), kitchenText("kitchenTitle", "Kitchen Display")},
        {QStringLiteral("live"), kitchenText("kitchenLive", "Live")},
        {QStringLiteral("offline"), kitchenText("offlineLabel", "Offline")},
        {QStringLiteral("language"), AppLocalizations::instance()->shellLanguage()},
        {QStringLiteral("refresh"), kitchenText("kitchenRefresh", "Refresh")},
        {QStringLiteral("fullscreen"), fullscreen() ? kitchenText("kitchenExitFullscreen", "Exit fullscreen")
                                                    : kitchenText("kitchenFullscreen", "Fullscreen")},
        {QStringLiteral("menu"), kitchenText("kitchenSwitchMode", "Switch mode")},
        {QStringLiteral("minimize"), kitchenText("kitchenMinimizeKot", "Minimize KOT")},
    };
}

// Builds the menu from scratch on each read, so rights and width are current. The value strings
// are the contract with selectMenuAsync(): an entry added here does nothing when chosen until a
// branch there handles its value.
QVariantList KitchenShellState::menuEntries() const
{
    QVariantList list;
    const auto add = [&list](const QString &value, const QString &text) {
        list << QVariantMap{{QStringLiteral("value"), value},
                            {QStringLiteral("label"), text},
                            {QStringLiteral("color"), PosTheme::inkMuted()},
                            {QStringLiteral("selected"), false}};
    };
    AppLocalizations *l10n = AppLocalizations::instance();
    // Below the width limit the menu also takes in appearance, language, filters and fullscreen.
    if (narrow()) {
        add(QStringLiteral("appearance"), l10n->appearancePickerTitle());
        if (languageOffered())
            add(QStringLiteral("language"), l10n->shellLanguage());
        add(QStringLiteral("filters"), kitchenText("kitchenFilters", "Filters"));
        add(QStringLiteral("fullscreen"), kitchenText("kitchenFullscreen", "Fullscreen"));
    }
    if (m_pos && m_pos->canUseRegister())
        add(QStringLiteral("register"), kitchenText("kitchenSwitchRegister", "Register POS"));
    if (m_pos && m_pos->canUseCaptain())
        add(QStringLiteral("waiter"), kitchenText("kitchenSwitchWaiter", "Waiter / Captain"));
    add(QStringLiteral("sounds"), kitchenText("kitchenSoundSettings", "Sound settings"));
    // Without a kitchen the entry shows 04:00 as the flush time, so the label is never left
    // without one.
    const QTime flush = m_kitchen ? m_kitchen->kotResetTime() : QTime(4, 0);
    add(QStringLiteral("kot_reset"),
        kitchenText("kitchenKotFlush", "KOT flush") + QStringLiteral(" · ") + KotResetTimeSettings::label(flush));
    // The kitchen display prints new tickets: its printer and its
    // automatic-ticket switch are set here.
    add(QStringLiteral("printer"), l10n->printerSetupTitle());
    add(QStringLiteral("updates"), l10n->shellCheckForUpdates());
    add(QStringLiteral("logout"), l10n->commonSignOut());
    return list;
}

// The flag is set before bootAsync() checks its conditions, so a call made without a controller,
// session or kitchen right uses up the only attempt.
void KitchenShellState::boot()
{
    if (m_booted)
        return;
    m_booted = true;
    runDetached(bootAsync());
}

// Leaves quietly unless a signed-in session with the kitchen right and a kitchen are both present;
// the board is then started for that controller.
QCoro::Task<void> KitchenShellState::bootAsync()
{
    QPointer<KitchenController> kitchen = m_kitchen;
    if (!m_pos || !kitchen || !m_pos->session() || !m_pos->canUseKitchen())
        co_return;
    co_await kitchen->ensureRunningFor(m_pos);
}

void KitchenShellState::refresh()
{
    // A refresh already under way is left to finish instead of starting a second one beside it.
    if (m_kitchen && !m_kitchen->refreshing())
        runDetached(m_kitchen->refresh());
}

void KitchenShellState::toggleFullscreen()
{
    if (m_neighbours.toggleFullscreen)
        m_neighbours.toggleFullscreen();
    // Fullscreen is not stored here, so no setter reports the switch; this emit makes QML read the
    // state and the button text again.
    emit changed();
}

void KitchenShellState::openFilterOrder()
{
    if (m_neighbours.openFilterOrder)
        runDetached(m_neighbours.openFilterOrder());
}

void KitchenShellState::openAppearance()
{
    if (m_neighbours.openAppearance)
        runDetached(m_neighbours.openAppearance());
}

void KitchenShellState::openLanguage()
{
    if (m_neighbours.openLanguage)
        runDetached(m_neighbours.openLanguage());
}

void KitchenShellState::selectMenu(const QString &value) { runDetached(selectMenuAsync(value)); }

// Takes the value by copy because the coroutine can outlive the caller's string. A value that
// matches no branch, or whose callback is unset, ends without effect.
QCoro::Task<void> KitchenShellState::selectMenuAsync(QString value)
{
    if (!isMounted())
        co_return;
    // The callbacks are lambda coroutines whose captures live in the function object, not in the
    // coroutine frame. This copy keeps them alive across co_await, even if the set is replaced or
    // the shell destroyed meanwhile.
    const Neighbours n = m_neighbours;
    QPointer<PosController> pos = m_pos;
    if (value == u"appearance" && n.openAppearance) {
        co_await n.openAppearance();
    } else if (value == u"language" && n.openLanguage) {
        co_await n.openLanguage();
    } else if (value == u"filters" && n.openFilterOrder) {
        co_await n.openFilterOrder();
    } else if (value == u"fullscreen") {
        toggleFullscreen();
    } else if (value == u"register") {
        // The right is checked again: it may have gone while the menu was open.
        if (pos && pos->canUseRegister() && n.switchMode)
            co_await n.switchMode(PosWorkMode::register_);
    } else if (value == u"waiter") {
        // Checked again for the same reason as the register right above.
        if (pos && pos->canUseCaptain() && n.switchMode)
            co_await n.switchMode(PosWorkMode::waiter);
    } else if (value == u"sounds" && n.openSounds) {
        co_await n.openSounds();
    } else if (value == u"printer" && n.openPrinterSetup) {
        co_await n.openPrinterSetup();
    } else if (value == u"kot_reset") {
        co_await pickKotResetTime();
    } else if (value == u"updates" && n.openUpdates) {
        co_await n.openUpdates();
    } else if (value == u"logout" && n.logout) {
        co_await n.logout();
    }
}

void KitchenShellState::back() { runDetached(backAsync()); }

QCoro::Task<void> KitchenShellState::backAsync()
{
    if (!m_pos || !m_neighbours.switchMode)
        co_return;
    const Neighbours n = m_neighbours;
    // The register wins when both rights are held; the waiter mode is only the second choice, and
    // with neither right nothing happens.
    if (m_pos->canUseRegister())
        co_await n.switchMode(PosWorkMode::register_);
    else if (m_pos->canUseCaptain())
        co_await n.switchMode(PosWorkMode::waiter);
}

// Asks for a time, saves it through the kitchen, then confirms it in a snack bar. Both waits can
// outlast the shell, so its state is tested again after each one.
QCoro::Task<void> KitchenShellState::pickKotResetTime()
{
    QPointer<KitchenShellState> self(this);
    QPointer<KitchenController> kitchen = m_kitchen;
    if (!kitchen || !m_neighbours.pickTime)
        co_return;
    // A local copy, so the function object stays alive while the picker is open.
    const auto pickTime = m_neighbours.pickTime;
    const std::optional<QTime> picked = co_await pickTime(kitchen->kotResetTime());
    // Ends without saving if the picker was dismissed, or if the shell or the kitchen went away
    // while it was open.
    if (!picked || !self || !self->isMounted() || !kitchen)
        co_return;
    co_await kitchen->setKotResetTime(*picked);
    // By now the time has been handed to the kitchen; a shell that has gone only loses the
    // confirmation.
    if (!self || !self->isMounted())
        co_return;
    showPosSnackBar(kitchenText("kitchenKotFlushSet", "KOT auto-flush set to {time}. Older tickets drop off the board.",
                       {{QStringLiteral("time"), KotResetTimeSettings::label(*picked)}}));
}

void KitchenShellState::dispose() { m_disposed = true; }

// Starts an action nobody waits for. Its exceptions have no caller to reach, so they are caught
// and logged here, and shown to the user only while the shell is mounted.
void KitchenShellState::runDetached(QCoro::Task<void> task)
{
    // The lambda captures nothing on purpose: it is a temporary, while its parameters are moved
    // into the coroutine frame and live until the task ends.
    [](QPointer<KitchenShellState> self, QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning().noquote() << "[KITCHEN] shell action failed:" << posUserFacingError(std::current_exception());
            if (self && self->isMounted())
                showPosErrorSnackBar(std::current_exception());
        }
    }(this, std::move(task));
}
