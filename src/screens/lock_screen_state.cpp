/*
 * Collects PIN digits, runs one unlock attempt at a time and supplies the texts around the entry.
 * Keys go through handleKey() to append(), whose sixth digit starts a short timer that calls
 * unlock(); Enter gets there sooner. While m_busy is set the entry is frozen, and a refused PIN
 * clears it and raises the shake count. Sign-out has its own flag and coroutine. Property changes
 * share one changed signal, which the controller, the translation store and the clock timer also
 * raise.
 */
#include "screens/lock_screen_state.h"

#include <QQmlEngine>
#include <QRegularExpression>

#include "l10n/pos_translation_store.h"
#include "l10n/text_keys.h"
#include "screens/register/input/pos_money_scan_guard.h"
#include "services/pos_user_facing_error.h"
#include "utils/media_url.h"
#include "widgets/pos_toast_host.h"

namespace {

QString lockText(const char *key, const char *english, const QString &name = QString())
{
    return PosTranslationStore::text(QLatin1String(key), QString::fromUtf8(english), {{QStringLiteral("name"), name}});
}

} // namespace

LockScreenState::LockScreenState(QObject *parent)
    : QObject(parent)
{
    m_autoUnlock.setSingleShot(true);
    m_autoUnlock.setInterval(defaultAutoUnlockDelay);
    connect(&m_autoUnlock, &QTimer::timeout, this, [this] {
        // An attempt that is already running makes the timer's one moot.
        if (!m_busy)
            unlock();
    });
    // Set here because the first clock tick comes only after a full interval.
    m_now = QDateTime::currentDateTime();
    m_clockTimer.setInterval(defaultClockInterval);
    connect(&m_clockTimer, &QTimer::timeout, this, [this] {
        m_now = m_clock ? m_clock() : QDateTime::currentDateTime();
        emit changed();
    });
    m_clockTimer.start();
    // Every text of the screen follows a language switch or a new catalog.
    connect(&PosTranslationStore::instance(), &PosTranslationStore::catalogsChanged, this,
            &LockScreenState::changed);
    connect(&PosTranslationStore::instance(), &PosTranslationStore::activeCodeChanged, this,
            &LockScreenState::changed);
    // Made with the screen and gone with it. A run of more characters than
    // a PIN holds, each at a scanner's pace, is a code: "1234560000000" must
    // not unlock for its first six digits.
    QPointer<LockScreenState> self(this);
    PosMoneyScanGuard *guard = PosMoneyScanGuard::instance();
    // The callback holds a QPointer rather than this, so it answers false once the screen is gone.
    m_scanCard = guard->addCard([self] { return !self.isNull(); }, false, pinLength);
    // Keys of the refused code that came at a person's pace are in the entry already.
    connect(guard, &PosMoneyScanGuard::scanRefused, this, [this] {
        // Stopped before the other checks, so a pending auto-unlock cannot submit the first six
        // characters of a refused scan.
        m_autoUnlock.stop();
        if (m_busy || m_digits.isEmpty())
            return;
        m_digits.clear();
        emit changed();
    });
}

LockScreenState::~LockScreenState()
{
    // Zero means that no card is held.
    if (m_scanCard)
        PosMoneyScanGuard::instance()->removeCard(m_scanCard);
}

void LockScreenState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Drops the old controller's connections first, or it would go on refreshing this screen after
    // the swap.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &PosController::changed, this, &LockScreenState::changed);
    emit changed();
}

void LockScreenState::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Read at once so the shown time does not wait for the next tick. An empty clock goes back to
    // the system time.
    m_now = m_clock ? m_clock() : QDateTime::currentDateTime();
    emit changed();
}

// Tries the key code first, then the typed character, and returns an empty string when neither is
// a digit. Key_7 minus Key_0 is 7, which gives "7". The pattern takes ASCII digits only.
QString LockScreenState::digitFromKey(int key, const QString &text)
{
    // The keypad's digits carry the same key codes, with KeypadModifier.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    static const QRegularExpression oneDigit(QStringLiteral("^[0-9]$"));
    if (oneDigit.match(text).hasMatch())
        return text;
    return QString();
}

bool LockScreenState::handleKey(int key, const QString &text)
{
    // Keys are swallowed during an attempt, so none changes the entry or reaches another handler.
    if (m_busy)
        return true;
    if (const QString digit = digitFromKey(key, text); !digit.isEmpty()) {
        append(digit);
        return true;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        backspace();
        return true;
    }
    // Consumed even when the entry is too short; runUnlock() checks the length.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        unlock();
        return true;
    }
    return false;
}

void LockScreenState::append(const QString &digit)
{
    // Key code 0 is no digit key, so digitFromKey() judges the text alone. A seventh digit is
    // dropped without a click or a signal.
    if (m_busy || m_digits.size() >= pinLength || digitFromKey(0, digit).isEmpty())
        return;
    emit selectionClick();
    m_digits += digit;
    emit changed();
    emit focusRequested();
    scheduleAutoUnlock();
}

void LockScreenState::backspace()
{
    if (m_busy || m_digits.isEmpty())
        return;
    // The entry is about to fall below six digits, so a pending auto-unlock must not fire on what
    // remains.
    m_autoUnlock.stop();
    m_digits.chop(1);
    emit changed();
    emit focusRequested();
}

void LockScreenState::scheduleAutoUnlock()
{
    m_autoUnlock.stop();
    // Entries of four or five digits are valid too but wait for Enter or the button, since more
    // digits may follow.
    if (m_digits.size() == pinLength)
        m_autoUnlock.start();
}

void LockScreenState::unlock()
{
    // The task frees itself when done.
    runUnlock();
}

QCoro::Task<void> LockScreenState::runUnlock()
{
    // Runs from the timer, Enter and the button all meet here. The flag is set below before the
    // first co_await, so a second call finds it set and ends.
    if (m_digits.size() < minimumDigits || m_busy)
        co_return;
    // Enter or the button may beat the pending auto-unlock.
    m_autoUnlock.stop();
    m_busy = true;
    emit changed();

    // The screen may be destroyed while the attempt is awaited, so self is tested before members
    // are touched again. The callback, controller and PIN are copied into the coroutine frame for
    // the same reason.
    QPointer<LockScreenState> self(this);
    const Unlock attempt = m_unlock;
    const QPointer<PosController> controller = m_controller;
    const QString pin = m_digits;
    bool unlocked = false;
    std::optional<QString> failure;
    try {
        // An injected attempt takes precedence over the controller. With neither, unlocked stays
        // false and the PIN counts as incorrect.
        if (attempt) {
            unlocked = co_await attempt(pin);
        } else if (controller) {
            unlocked = co_await controller->unlockWithPin(pin);
        }
        if (!self)
            co_return;
        if (!unlocked) {
            const QString message = controller ? controller->errorMessageText() : QString();
            failure = message.isEmpty() ? lockText("pinIncorrect", "Incorrect PIN") : message;
        }
    } catch (...) {
        // Nothing above this task could catch it; the entry stays for a retry.
        if (self)
            showPosErrorSnackBar(std::current_exception());
    }
    if (!self)
        co_return;
    // Set only for a refused PIN, not for an exception. Emptying the digits while raising the
    // count turns errorLook() on until the next digit is typed.
    if (failure) {
        showPosErrorSnackBar(*failure);
        m_digits.clear();
        ++m_shakeCount;
        emit heavyImpact();
    }
    m_busy = false;
    emit changed();
}

void LockScreenState::openSignOutConfirm()
{
    if (m_busy || m_confirmOpen)
        return;
    m_confirmOpen = true;
    emit changed();
}

void LockScreenState::closeSignOutConfirm()
{
    // The dialog stays open while a sign-out runs; runSignOut() closes it at the end.
    if (m_signingOut || !m_confirmOpen)
        return;
    m_confirmOpen = false;
    emit changed();
}

void LockScreenState::performSignOut()
{
    runSignOut();
}

QCoro::Task<void> LockScreenState::runSignOut()
{
    // A second press during a running sign-out ends here, so logout is requested once.
    if (m_signingOut)
        co_return;
    m_signingOut = true;
    emit changed();

    QPointer<LockScreenState> self(this);
    const SignOut signOut = m_signOut;
    const QPointer<PosController> controller = m_controller;
    try {
        if (signOut)
            co_await signOut();
        else if (controller)
            co_await controller->logout();
    } catch (...) {
        if (self)
            showPosErrorSnackBar(std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed sign-out also closes the dialog and
    // must be confirmed again.
    m_signingOut = false;
    m_confirmOpen = false;
    emit changed();
}

QString LockScreenState::userName() const
{
    if (!m_controller || !m_controller->session() || !m_controller->session()->userName)
        return QString();
    return m_controller->session()->userName->trimmed();
}

QString LockScreenState::restaurantName() const
{
    if (!m_controller || !m_controller->bootstrap())
        return QString();
    return m_controller->bootstrap()->restaurant.name.trimmed();
}

// Takes the first name that is not blank: the restaurant's, then the platform's, then the built-in
// brand.
QString LockScreenState::brandText() const
{
    if (const QString restaurant = restaurantName(); !restaurant.isEmpty())
        return restaurant;
    if (m_controller && m_controller->bootstrap()) {
        if (const QString brand = m_controller->bootstrap()->platform.name.trimmed(); !brand.isEmpty())
            return brand;
    }
    return defaultBrand;
}

QString LockScreenState::serverAddress() const
{
    if (!m_controller || !m_controller->session())
        return QString();
    return m_controller->session()->serverUrl;
}

QString LockScreenState::restaurantLogoUrl() const
{
    if (!m_controller || !m_controller->bootstrap())
        return QString();
    // The logo is resolved against the session's server address; one that cannot be resolved gives
    // an empty string.
    return resolveMediaUrl(m_controller->bootstrap()->restaurant.logoUrl, serverAddress()).value_or(QString());
}

QString LockScreenState::terminalLabel() const
{
    if (!m_controller)
        return QString();
    // A selected terminal wins over the device binding, even when its name is blank and its code
    // is shown instead.
    if (const auto &terminal = m_controller->selectedTerminal()) {
        const QString name = terminal->name.trimmed();
        return name.isEmpty() ? terminal->code : name;
    }
    if (const auto &binding = m_controller->deviceBinding()) {
        const QString name = binding->terminalName.value_or(QString()).trimmed();
        return name.isEmpty() ? binding->terminalCode : name;
    }
    return QString();
}

QString LockScreenState::subtitle() const
{
    QStringList parts;
    if (m_controller && m_controller->bootstrap()) {
        if (const QString branch = m_controller->bootstrap()->branch.name.trimmed(); !branch.isEmpty())
            parts << branch;
    }
    if (const QString terminal = terminalLabel(); !terminal.isEmpty())
        parts << terminal;
    // Blank parts were left out above, so the separator stands only between two texts: "Main ·
    // Till 2", or just "Till 2".
    return parts.join(QStringLiteral(" · "));
}

QString LockScreenState::signedInLine() const
{
    const QString name = userName();
    if (name.isEmpty())
        return QString();
    return lockText("lockSignedInAs", "Signed in as {name}", name);
}

QString LockScreenState::avatarLetter() const
{
    const QString name = userName();
    return name.isEmpty() ? QString() : name.left(1);
}

QString LockScreenState::initials() const
{
    const QString restaurant = restaurantName();
    // Falls back to the user when no restaurant is known; with neither name the result is "?".
    return initialsOf(restaurant.isEmpty() ? userName() : restaurant);
}

QString LockScreenState::welcomeText() const
{
    const QString name = userName();
    if (name.isEmpty())
        return lockText("lockWelcomeBack", "Welcome back");
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Greets by the first word only: "Front Desk" becomes "Welcome back, Front".
    const QString first = name.split(spaces, Qt::SkipEmptyParts).value(0);
    return lockText("lockWelcomeBackNamed", "Welcome back, {name}", first);
}

// Joins the first letters of the first and last words in upper case, skipping those between: "Blue
// Corner Diner" gives "BD", "blue" gives "B".
QString LockScreenState::initialsOf(const QString &name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("?");
    if (parts.size() == 1)
        return parts.first().left(1).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

QString LockScreenState::label(const QString &key)
{
    // The English defaults live in the key table.
    const PosTextKeyInfo *info = posFindTextKey(key);
    // A key missing from the table serves as its own default text.
    return PosTranslationStore::text(key, info ? info->englishDefault.toString() : key);
}

void registerLockScreenQmlType()
{
    // The flag lasts for the whole process, so later calls return before registering the type
    // again.
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<LockScreenState>("Kovra.Screens", 1, 0, "LockScreenState");
}
