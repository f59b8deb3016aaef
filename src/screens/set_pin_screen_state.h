#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

#include "providers/pos_controller.h"

// The set/change POS PIN page: the two PIN entries, the account password,
// validation in a fixed order and the save through the register controller.
class SetPinScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString newPin READ newPin WRITE setNewPin NOTIFY changed)
    Q_PROPERTY(QString confirmPin READ confirmPin WRITE setConfirmPin NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool changeMode READ changeMode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)

public:
    // Password, PIN; true when saved.
    using SavePin = std::function<QCoro::Task<bool>(QString, QString)>;

    static constexpr int pinLength = 6;
    static inline const QString mustBeSixText = QStringLiteral("PIN must be exactly 6 digits.");
    static inline const QString mismatchText = QStringLiteral("PINs do not match.");
    static inline const QString needPasswordText = QStringLiteral("Enter your account password.");
    static inline const QString saveFailedText = QStringLiteral("Could not save PIN");
    static inline const QString savedText = QStringLiteral("POS PIN saved.");

    explicit SetPinScreenState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    // Replaces the controller's save (tests).
    void setSavePin(SavePin save) { m_save = std::move(save); }

    QString newPin() const { return m_newPin; }
    void setNewPin(const QString &pin);
    QString confirmPin() const { return m_confirmPin; }
    void setConfirmPin(const QString &pin);
    QString password() const { return m_password; }
    void setPassword(const QString &password);

    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }
    QString errorText() const { return m_errorText; }
    bool changeMode() const;
    QString title() const;
    QString subtitle() const;
    QString saveText() const;
    QString icon() const;

    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void submit();
    QCoro::Task<void> submitPin();
    // The caret of a PIN entry moved without its text changing ("newPin" or
    // "confirmPin"): counts as an edit of that entry.
    Q_INVOKABLE void caretMoved(const QString &field);

signals:
    void changed();
    // "newPin", "confirmPin" or "password".
    void focusRequested(const QString &field);
    // The PIN was saved; the page closes with true.
    void saved();

private:
    void clearError();

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    SavePin m_save;
    QString m_newPin;
    QString m_confirmPin;
    QString m_password;
    bool m_busy = false;
    bool m_passwordHidden = true;
    // Set while the page itself empties an entry, whose caret then moves.
    bool m_resetting = false;
    QString m_errorText;
};

// Registers SetPinScreenState and PinBannerState in "Kovra.Screens" 1.0; safe to call more than once.
void registerSetPinQmlTypes();
