/*
 * Drives the sign-in form: it runs one sign-in at a time, locks the form after repeated or
 * rate-limited failures, and handles server changes and account registration. submit() starts
 * signIn(), which passes its result to applyOutcome(), where a lock-out may begin. The lock-out is
 * an end time in m_lockoutEnd; a one-second ticker refreshes the countdown and clears it when it
 * has passed. The branding texts are read from the controller at each call, with fallbacks until
 * its data has arrived.
 */
#include "screens/login_form_state.h"

#include <QDesktopServices>
#include <QUrlQuery>

#include "config/platform_config.h"
#include "providers/pos_controller.h"
#include "screens/auth_hero_model.h"
#include "utils/media_url.h"
#include "utils/pos_errors.h"
#include "widgets/pos_toast_host.h"

LoginFormState::LoginFormState(QObject *parent)
    : QObject(parent)
{
    // The ticker is only set up here; startLoginCooldown() starts it, so it does not run without a
    // lock-out.
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &LoginFormState::tick);
}

void LoginFormState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &PosController::changed, this, &LoginFormState::changed);
    emit changed();
}

bool LoginFormState::loginBlocked() const
{
    // The end itself no longer blocks, which matches a cooldown of 0 seconds at that moment.
    return m_lockoutEnd && now() < *m_lockoutEnd;
}

int LoginFormState::loginCooldownSeconds() const
{
    if (!m_lockoutEnd)
        return 0;
    // Whole seconds rounded up: a fresh 30 s lock-out shows 30, its last
    // fraction of a second shows 1.
    const qint64 msecs = now().msecsTo(*m_lockoutEnd);
    // Adding 999 before the division rounds up: 29,001 ms gives 30 and 1 ms gives 1, so the count
    // does not reach 0 while sign-in is still blocked.
    return msecs <= 0 ? 0 : static_cast<int>((msecs + 999) / 1000);
}

QString LoginFormState::lockoutText() const
{
    return QStringLiteral("Too many login attempts. Try again in %1 seconds.").arg(loginCooldownSeconds());
}

QString LoginFormState::lockoutButtonText() const
{
    return QStringLiteral("Try again in %1 s").arg(loginCooldownSeconds());
}

void LoginFormState::submit(const QString &email, const QString &password)
{
    // The task frees itself when done.
    signIn(email, password);
}

// The arguments are taken by value because the coroutine outlives the call in submit(), whose
// references may be gone after the first suspension.
QCoro::Task<void> LoginFormState::signIn(QString email, QString password)
{
    // Enter in the password field stays live while a sign-in runs: a second
    // one would sign in twice.
    if (m_busy)
        co_return;
    if (loginBlocked()) {
        showPosErrorSnackBar(lockoutText());
        co_return;
    }
    m_busy = true;
    emit changed();

    // The form may close during the sign-in, so self is tested after the await. The callback and
    // controller are local copies for the same reason.
    QPointer<LoginFormState> self(this);
    const Attempt attempt = m_attempt;
    const QPointer<PosController> controller = m_controller;
    LoginOutcome outcome;
    try {
        if (attempt) {
            outcome = co_await attempt(email, password);
        } else if (controller) {
            co_await controller->login(email, password);
            // Tested again because the controller may have been destroyed during the await. Its
            // login failures are read from its state here, apart from those it throws.
            if (controller) {
                outcome.errorMessage = controller->errorMessage();
                outcome.statusCode = controller->loginErrorStatus();
                outcome.retryAfter = controller->loginRetryAfter();
            }
        }
    } catch (...) {
        // Nothing awaits this task: a failure is shown, never dropped.
        showPosErrorSnackBar(std::current_exception());
        if (self) {
            self->m_busy = false;
            emit self->changed();
        }
        co_return;
    }
    if (!self)
        co_return;
    // Any lock-out begins before m_busy is cleared, so the form is not briefly shown as ready in
    // between.
    self->applyOutcome(outcome);
    self->m_busy = false;
    emit self->changed();
}

void LoginFormState::applyOutcome(const LoginOutcome &outcome)
{
    // No error message means success, which ends the run of failures.
    if (!outcome.errorMessage) {
        m_failureCount = 0;
        return;
    }
    // The message text is checked as well, so a rate limit is recognised when the status is not
    // 429.
    const bool rateLimited = outcome.statusCode == 429
                             || outcome.errorMessage->toLower().contains(QStringLiteral("too many"));
    if (rateLimited) {
        // Uses the server's waiting time when there is one. This branch leaves m_failureCount
        // alone, as the increment sits in the next condition.
        startLoginCooldown(outcome.retryAfter.value_or(rateLimitLockout));
    } else if (++m_failureCount >= failuresBeforeLockout) {
        // Counting starts afresh, so after the lock-out a full run of failures is needed for the
        // next one.
        m_failureCount = 0;
        startLoginCooldown(failureLockout);
    }
    showPosErrorSnackBar(*outcome.errorMessage);
}

void LoginFormState::startLoginCooldown(std::chrono::seconds duration)
{
    m_ticker.stop();
    // An absolute end time keeps the countdown right even when ticks come late. A new lock-out
    // replaces the old end rather than adding to it.
    m_lockoutEnd = now().addSecs(duration.count());
    m_ticker.start();
    emit changed();
}

void LoginFormState::tick()
{
    // Cleared before the signal, so the last refresh already shows the form unlocked. Earlier
    // ticks only make the countdown texts be read again.
    if (!loginBlocked())
        stopCooldown();
    emit changed();
}

void LoginFormState::stopCooldown()
{
    m_ticker.stop();
    m_lockoutEnd.reset();
}

bool LoginFormState::hasBinding() const
{
    return m_controller && m_controller->deviceBinding().has_value();
}

QString LoginFormState::pairedLine() const
{
    // Also guards the dereference below, which needs both a controller and a binding.
    if (!hasBinding())
        return QString();
    const PosDeviceBinding &binding = *m_controller->deviceBinding();
    QStringList parts;
    const QString terminal = binding.terminalName.value_or(binding.terminalCode);
    if (!terminal.isEmpty())
        parts << terminal;
    if (binding.branchName && !binding.branchName->isEmpty())
        parts << *binding.branchName;
    return parts.join(QStringLiteral(" · "));
}

QString LoginFormState::appName() const
{
    if (!m_controller || !m_controller->bootstrap())
        return AuthHeroModel::defaultAppName;
    return AuthHeroModel::appNameOf(m_controller->bootstrap()->platform.name);
}

QString LoginFormState::brandName() const
{
    // The loaded restaurant name comes first, then the one stored with the device binding, so a
    // paired device can show its restaurant before the bootstrap is there. Blank names are passed
    // over.
    if (m_controller) {
        if (const auto &bootstrap = m_controller->bootstrap(); bootstrap && !bootstrap->restaurant.name.trimmed().isEmpty())
            return bootstrap->restaurant.name.trimmed();
        if (const auto &binding = m_controller->deviceBinding(); binding && binding->restaurantName
                                                                   && !binding->restaurantName->trimmed().isEmpty())
            return binding->restaurantName->trimmed();
    }
    return AuthHeroModel::defaultAppName;
}

QString LoginFormState::monogram() const
{
    const QString restaurant = brandName();
    // The default name is only a fallback, so it is passed as empty rather than as a restaurant's
    // name.
    return AuthHeroModel::monogramOf(restaurant == AuthHeroModel::defaultAppName ? QString() : restaurant, appName());
}

QString LoginFormState::serverAddress() const
{
    const QString stored = m_controller ? m_controller->serverUrlText() : QString();
    // Falls back to the platform's address while no server is stored.
    return stored.isEmpty() ? PlatformConfig::platformUrl() : stored;
}

QString LoginFormState::restaurantLogoUrl() const
{
    if (!m_controller || !m_controller->bootstrap())
        return QString();
    return resolveMediaUrl(m_controller->bootstrap()->restaurant.logoUrl, serverAddress()).value_or(QString());
}

QString LoginFormState::defaultAddress() const
{
    return PlatformConfig::platformUrl();
}

void LoginFormState::startPairing()
{
    if (m_controller)
        m_controller->requestStartPairing();
}

QString LoginFormState::normalizedAddress(const QString &text) const
{
    return PlatformConfig::normalizeServerUrl(text);
}

void LoginFormState::changeServer(const QString &address)
{
    saveServer(address);
}

QCoro::Task<void> LoginFormState::saveServer(QString address)
{
    const QString trimmed = address.trimmed();
    // A blank address is ignored, leaving the current server as it is.
    if (trimmed.isEmpty())
        co_return;
    QPointer<LoginFormState> self(this);
    const SaveAddress save = m_save;
    const QPointer<PosController> controller = m_controller;
    try {
        if (save)
            co_await save(trimmed);
        else if (controller)
            co_await controller->saveServerUrl(trimmed);
        else
            co_return;
    } catch (const std::exception &error) {
        // The shown address stays the old one; the screen does not report it.
        qWarning().noquote() << "Changing the server failed:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    // Shows the address the controller now reports, which need not match the typed text.
    showPosSnackBar(QStringLiteral("Server set to ")
                    + (self->m_controller ? self->m_controller->serverUrlText() : trimmed));
}

void LoginFormState::createAccount()
{
    const QString address = PlatformConfig::normalizeServerUrl(serverAddress());
    bool opened = false;
    try {
        const QUrl url = posRegistrationUrl(address);
        // Building the address may throw and opening it may return false; both leave opened false
        // and lead to the one message below.
        opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Could not open account registration:" << error.what();
    }
    if (!opened)
        showPosErrorSnackBar(registrationFailedText);
}

QUrl LoginFormState::posRegistrationUrl(const QString &serverUrl)
{
    QUrl url(serverUrl + QStringLiteral("/register"), QUrl::StrictMode);
    // Strict parsing rejects a malformed address instead of repairing it, and the throw keeps it
    // from being opened. A valid one ends in "/register?source=pos".
    if (!url.isValid())
        throw PosArgumentError(QStringLiteral("Invalid server address: ") + url.errorString());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("source"), QStringLiteral("pos"));
    url.setQuery(query);
    return url;
}
