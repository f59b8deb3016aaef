/*
 * Backs the auto-lock dialog with two ready-made choices worked out from the idle-lock controller
 * at each read, so no copy of the setting is kept here. The controller's change signal is passed
 * on to the bindings, which then read the choices again. A pick writes to the controller first and
 * then asks the dialog to close.
 */
#include "screens/auto_lock_picker_state.h"

#include <QQmlEngine>

#include "l10n/pos_translation_store.h"
#include "widgets/pos_overlay_await.h"

AutoLockPickerState::AutoLockPickerState(QObject *parent)
    : QObject(parent)
{
}

void AutoLockPickerState::setController(PosIdleLockController *controller)
{
    if (m_controller == controller)
        return;
    // Without this a replaced controller would go on triggering changed() here.
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosIdleLockController::changed, this, &AutoLockPickerState::changed);
    emit changed();
}

QVariantList AutoLockPickerState::choices() const
{
    // False without a controller, so Off is then shown as selected.
    const bool current = m_controller && m_controller->enabled();
    auto choice = [current](bool value, const char *icon, const char *titleKey, const QString &title,
                            const char *hintKey, const QString &hint) {
        return QVariantMap{
            {QStringLiteral("value"), value},
            {QStringLiteral("icon"), QString::fromLatin1(icon)},
            {QStringLiteral("title"), PosTranslationStore::text(QString::fromLatin1(titleKey), title)},
            {QStringLiteral("hint"), PosTranslationStore::text(QString::fromLatin1(hintKey), hint)},
            {QStringLiteral("selected"), value == current},
        };
    };
    return {
        choice(true, "timer", "autoLockEnabled", QStringLiteral("On"), "autoLockEnabledHint",
               QStringLiteral("Lock after 2 minutes of inactivity")),
        choice(false, "lock_open", "autoLockDisabled", QStringLiteral("Off"), "autoLockDisabledHint",
               QStringLiteral("Stay unlocked until you lock manually")),
    };
}

void AutoLockPickerState::choose(bool value)
{
    if (m_controller)
        m_controller->setEnabled(value);
    // Sent without a controller too, and when the value equals the current one, so a choice closes
    // the dialog either way.
    emit closed();
}

QCoro::Task<void> showAutoLockPicker()
{
    co_await posAwaitOverlay(PosOverlayForm::dialog,
                             QStringLiteral("qrc:/screens/register/more/PosAutoLockPickerDialog.qml"), {});
}

void registerAutoLockPickerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<AutoLockPickerState>("Kovra.Screens", 1, 0, "AutoLockPickerState");
}
