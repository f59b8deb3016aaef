/*
 * Backs the page that sets or changes a POS PIN. Typing in a PIN entry clears the error and passes
 * the focus on once the entry is full; submitPin() then checks PIN, confirmation and password in
 * that order and stops at the first failure with a message and a focus request. The save goes
 * through an injected function if there is one, else through the controller, while the busy flag
 * turns away a second submit. Titles, button text and icon follow whether the controller reports a
 * PIN.
 */
#include "screens/set_pin_screen_state.h"

#include <QQmlEngine>
#include <QRegularExpression>

#include "l10n/pos_translation_store.h"
#include "screens/set_pin_banner_state.h"
#include "widgets/pos_toast_host.h"

namespace {
QString tr_(const char *key, const QString &english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), english);
}
}

SetPinScreenState::SetPinScreenState(QObject *parent)
    : QObject(parent)
{
}

void SetPinScreenState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Before the first controller the connection is empty, and disconnecting it does nothing.
    disconnect(m_controllerConnection);
    m_controller = controller;
    // The mode follows the session's PIN at every change.
    if (controller)
        m_controllerConnection = connect(controller, &PosController::changed, this, &SetPinScreenState::changed);
    emit changed();
}

void SetPinScreenState::setNewPin(const QString &pin)
{
    if (pin == m_newPin)
        return;
    m_newPin = pin;
    clearError();
    emit changed();
    // This counts characters, not digits: "12ab56" also moves the focus on and is refused later by
    // submitPin().
    if (m_newPin.size() == pinLength)
        emit focusRequested(QStringLiteral("confirmPin"));
}

void SetPinScreenState::setConfirmPin(const QString &pin)
{
    if (pin == m_confirmPin)
        return;
    m_confirmPin = pin;
    clearError();
    emit changed();
    if (m_confirmPin.size() == pinLength)
        emit focusRequested(QStringLiteral("password"));
}

void SetPinScreenState::caretMoved(const QString &field)
{
    // While submitPin() empties the confirmation, the caret move that follows would otherwise
    // clear the mismatch message just set.
    if (m_busy || m_resetting)
        return;
    const bool newPin = field == QLatin1String("newPin");
    if (!m_errorText.isEmpty()) {
        clearError();
        emit changed();
    }
    // A name other than "newPin" is taken as the confirmation entry. Touching an entry that is
    // already full sends the focus on again.
    if ((newPin ? m_newPin : m_confirmPin).size() == pinLength)
        emit focusRequested(newPin ? QStringLiteral("confirmPin") : QStringLiteral("password"));
}

void SetPinScreenState::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit changed();
}

// Emits nothing itself; the callers follow it with changed().
void SetPinScreenState::clearError()
{
    m_errorText.clear();
}

bool SetPinScreenState::changeMode() const
{
    return m_controller && m_controller->hasPosPin();
}

QString SetPinScreenState::title() const
{
    return changeMode() ? tr_("pinChangeTitle", QStringLiteral("Change POS PIN"))
                        : tr_("pinSetTitle", QStringLiteral("Set POS PIN"));
}

QString SetPinScreenState::subtitle() const
{
    return tr_("pinCreateSubtitle", QStringLiteral("Create a 6-digit PIN to unlock this register"));
}

QString SetPinScreenState::saveText() const
{
    return changeMode() ? tr_("pinUpdate", QStringLiteral("Update PIN")) : tr_("pinSave", QStringLiteral("Save PIN"));
}

QString SetPinScreenState::icon() const
{
    return changeMode() ? QStringLiteral("password") : QStringLiteral("pin");
}

void SetPinScreenState::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    emit changed();
}

void SetPinScreenState::submit()
{
    // Frees itself when done; every failure is caught inside.
    submitPin();
}

QCoro::Task<void> SetPinScreenState::submitPin()
{
    if (m_busy)
        co_return;
    // Anchored at both ends, so "12345" and "1234567" both fail, while " 123456 " passes because
    // it is trimmed first. Without the Unicode option, \d takes ASCII digits only.
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    const QString pin = m_newPin.trimmed();
    const QString confirmation = m_confirmPin.trimmed();
    if (!sixDigits.match(pin).hasMatch()) {
        m_errorText = tr_("pinMustBeSix", mustBeSixText);
        emit changed();
        emit focusRequested(QStringLiteral("newPin"));
        co_return;
    }
    if (confirmation != pin) {
        m_errorText = tr_("pinMismatch", mismatchText);
        // Not an edit: the message stays, although the entry's caret moves.
        m_confirmPin.clear();
        // The flag needs to cover only this emit, because directly connected bindings empty the
        // entry before it returns.
        m_resetting = true;
        emit changed();
        m_resetting = false;
        emit focusRequested(QStringLiteral("confirmPin"));
        co_return;
    }
    // Spaces are a password too; it goes out exactly as typed.
    if (m_password.isEmpty()) {
        m_errorText = tr_("pinNeedPassword", needPasswordText);
        emit changed();
        emit focusRequested(QStringLiteral("password"));
        co_return;
    }

    m_busy = true;
    m_errorText.clear();
    emit changed();

    // The page may be destroyed during the save. The controller, save function, password and PIN
    // are therefore held in locals, which also keep later edits out of this submit.
    QPointer<SetPinScreenState> self(this);
    QPointer<PosController> controller = m_controller;
    SavePin save = m_save;
    const QString password = m_password;
    // With neither a save function nor a controller this stays false, and the submit ends in the
    // general save-failed text.
    bool ok = false;
    try {
        if (save) {
            QCoro::Task<bool> saving = save(password, pin);
            ok = co_await std::move(saving);
        } else if (controller) {
            QCoro::Task<bool> saving = controller->savePosPin(password, pin);
            ok = co_await std::move(saving);
        }
    } catch (...) {
        // Not a refusal the controller explains: no message, only busy off.
        if (self) {
            self->m_busy = false;
            emit self->changed();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_busy = false;
    if (ok) {
        // Busy is already off when changed() goes out, so the page is up to date before saved()
        // closes it.
        emit changed();
        showPosSnackBar(tr_("pinSaved", savedText));
        emit saved();
        co_return;
    }
    const QString reason = controller ? controller->errorMessageText() : QString();
    m_errorText = reason.isEmpty() ? tr_("pinSaveFailed", saveFailedText) : reason;
    emit changed();
}

void registerSetPinQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<SetPinScreenState>("Kovra.Screens", 1, 0, "SetPinScreenState");
    qmlRegisterType<PinBannerState>("Kovra.Screens", 1, 0, "PinBannerState");
}
