#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "providers/pos_controller.h"

// The PIN unlock screen over a locked register: the entered digits, the
// single-flight unlock with its 200 ms auto-unlock after the sixth digit,
// the failure shake, sign-out behind a confirmation and the texts of the
// branded frame. A new screen is made at every lock, so nothing is kept.
class LockScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString digits READ digits NOTIFY changed)
    Q_PROPERTY(int digitCount READ digitCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int shakeCount READ shakeCount NOTIFY changed)
    Q_PROPERTY(bool errorLook READ errorLook NOTIFY changed)
    Q_PROPERTY(bool canUnlock READ canUnlock NOTIFY changed)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY changed)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY changed)
    Q_PROPERTY(QDateTime now READ now NOTIFY changed)
    Q_PROPERTY(QString restaurantName READ restaurantName NOTIFY changed)
    Q_PROPERTY(QString brandText READ brandText NOTIFY changed)
    Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY changed)
    Q_PROPERTY(QString restaurantLogoUrl READ restaurantLogoUrl NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString signedInLine READ signedInLine NOTIFY changed)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString welcomeText READ welcomeText NOTIFY changed)

public:
    using Unlock = std::function<QCoro::Task<bool>(QString)>;
    using SignOut = std::function<QCoro::Task<void>()>;
    using Clock = std::function<QDateTime()>;

    static constexpr int pinLength = 6;
    static constexpr int minimumDigits = 4;
    static constexpr std::chrono::milliseconds defaultAutoUnlockDelay{200};
    static constexpr std::chrono::milliseconds defaultClockInterval{20000};
    static inline const QString defaultBrand = QStringLiteral("KOVRA POS");

    explicit LockScreenState(QObject *parent = nullptr);
    ~LockScreenState() override;

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    // Test seams; without them the controller answers.
    void setUnlock(Unlock unlock) { m_unlock = std::move(unlock); }
    void setSignOut(SignOut signOut) { m_signOut = std::move(signOut); }
    void setClock(Clock clock);
    void setAutoUnlockDelay(std::chrono::milliseconds delay) { m_autoUnlock.setInterval(delay); }
    void setClockInterval(std::chrono::milliseconds interval) { m_clockTimer.setInterval(interval); }

    QString digits() const { return m_digits; }
    int digitCount() const { return int(m_digits.size()); }
    bool busy() const { return m_busy; }
    int shakeCount() const { return m_shakeCount; }
    bool errorLook() const { return m_shakeCount > 0 && m_digits.isEmpty(); }
    bool canUnlock() const { return !m_busy && m_digits.size() >= minimumDigits; }
    bool confirmOpen() const { return m_confirmOpen; }
    bool signingOut() const { return m_signingOut; }
    bool autoUnlockPending() const { return m_autoUnlock.isActive(); }
    QDateTime now() const { return m_now; }

    QString restaurantName() const;
    QString brandText() const;
    QString serverAddress() const;
    QString restaurantLogoUrl() const;
    QString subtitle() const;
    QString signedInLine() const;
    QString avatarLetter() const;
    QString initials() const;
    QString welcomeText() const;

    // A fixed text of the screen in the active language, by catalog key.
    Q_INVOKABLE static QString label(const QString &key);

    // A pressed or repeated key (key-up never comes here); true when consumed.
    Q_INVOKABLE bool handleKey(int key, const QString &text);
    Q_INVOKABLE void append(const QString &digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void openSignOutConfirm();
    Q_INVOKABLE void closeSignOutConfirm();
    Q_INVOKABLE void performSignOut();

    // Awaitable forms of unlock() and performSignOut().
    QCoro::Task<void> runUnlock();
    QCoro::Task<void> runSignOut();

    // "0".."9" for the digit row, the keypad or a one-digit character.
    static QString digitFromKey(int key, const QString &text);
    static QString initialsOf(const QString &name);

signals:
    void changed();
    // Haptic cues; platforms without haptics ignore them.
    void selectionClick();
    void heavyImpact();
    // The keyboard focus should return to the PIN entry.
    void focusRequested();

private:
    void scheduleAutoUnlock();
    QString userName() const;
    QString terminalLabel() const;

    QPointer<PosController> m_controller;
    Unlock m_unlock;
    SignOut m_signOut;
    Clock m_clock;
    QString m_digits;
    bool m_busy = false;
    int m_shakeCount = 0;
    bool m_confirmOpen = false;
    bool m_signingOut = false;
    QDateTime m_now;
    QTimer m_autoUnlock;
    QTimer m_clockTimer;
    // A scanner's burst is refused as a scan, never read as PIN digits.
    int m_scanCard = 0;
};

// Registers LockScreenState in module "Kovra.Screens" 1.0; safe to call more than once.
void registerLockScreenQmlType();
