#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "providers/pos_controller.h"

// How one sign-in attempt ended, as the controller reports it.
struct LoginOutcome
{
    std::optional<QString> errorMessage;
    std::optional<int> statusCode;
    std::optional<std::chrono::seconds> retryAfter;
};

// The staff login screen: sign-in with a client-side lock-out, the side
// roads (pairing, change of server, account creation) and the values the
// screen shows. Nothing here is stored: a new screen starts from zero.
class LoginFormState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int failureCount READ failureCount NOTIFY changed)
    Q_PROPERTY(bool loginBlocked READ loginBlocked NOTIFY changed)
    Q_PROPERTY(int loginCooldownSeconds READ loginCooldownSeconds NOTIFY changed)
    Q_PROPERTY(QString lockoutText READ lockoutText NOTIFY changed)
    Q_PROPERTY(QString lockoutButtonText READ lockoutButtonText NOTIFY changed)
    Q_PROPERTY(bool hasBinding READ hasBinding NOTIFY changed)
    Q_PROPERTY(QString pairedLine READ pairedLine NOTIFY changed)
    Q_PROPERTY(QString appName READ appName NOTIFY changed)
    Q_PROPERTY(QString brandName READ brandName NOTIFY changed)
    Q_PROPERTY(QString monogram READ monogram NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)
    Q_PROPERTY(QString restaurantLogoUrl READ restaurantLogoUrl NOTIFY changed)
    Q_PROPERTY(QString defaultAddress READ defaultAddress CONSTANT)

public:
    using Clock = std::function<QDateTime()>;
    using Attempt = std::function<QCoro::Task<LoginOutcome>(QString, QString)>;
    using SaveAddress = std::function<QCoro::Task<void>(QString)>;
    using OpenUrl = std::function<bool(const QUrl &)>;

    static constexpr int failuresBeforeLockout = 5;
    static constexpr std::chrono::seconds failureLockout{30};
    static constexpr std::chrono::seconds rateLimitLockout{61};
    static inline const QString invalidAddressText = QStringLiteral("Please enter a valid server URL.");
    static inline const QString registrationFailedText =
        QStringLiteral("Could not open account registration. Please try again.");

    explicit LoginFormState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    // Test seams: the clock, the sign-in call, the address save, the browser.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setAttempt(Attempt attempt) { m_attempt = std::move(attempt); }
    void setSaveAddress(SaveAddress save) { m_save = std::move(save); }
    void setOpenUrl(OpenUrl open) { m_openUrl = std::move(open); }

    bool busy() const { return m_busy; }
    int failureCount() const { return m_failureCount; }
    bool loginBlocked() const;
    int loginCooldownSeconds() const;
    QString lockoutText() const;
    QString lockoutButtonText() const;
    bool lockoutTimerActive() const { return m_ticker.isActive(); }

    bool hasBinding() const;
    QString pairedLine() const;
    QString appName() const;
    QString brandName() const;
    QString monogram() const;
    QString serverAddress() const;
    QString restaurantLogoUrl() const;
    QString defaultAddress() const;

    Q_INVOKABLE void submit(const QString &email, const QString &password);
    QCoro::Task<void> signIn(QString email, QString password);
    void startLoginCooldown(std::chrono::seconds duration);
    Q_INVOKABLE void startLoginCooldownSeconds(int seconds) { startLoginCooldown(std::chrono::seconds(seconds)); }
    // One tick of the lock-out timer.
    void tick();

    Q_INVOKABLE void startPairing();
    // The dialog's Save: the normalised text, empty when it is refused.
    Q_INVOKABLE QString normalizedAddress(const QString &text) const;
    Q_INVOKABLE void changeServer(const QString &address);
    QCoro::Task<void> saveServer(QString address);
    Q_INVOKABLE void createAccount();

    // The server's account page: address + "/register?source=pos"; any query
    // of the address is dropped. Throws PosArgumentError when it cannot parse.
    static QUrl posRegistrationUrl(const QString &serverUrl);

signals:
    void changed();

private:
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void applyOutcome(const LoginOutcome &outcome);
    void stopCooldown();

    QPointer<PosController> m_controller;
    Clock m_clock;
    Attempt m_attempt;
    SaveAddress m_save;
    OpenUrl m_openUrl;
    bool m_busy = false;
    int m_failureCount = 0;
    std::optional<QDateTime> m_lockoutEnd;
    QTimer m_ticker;
};
