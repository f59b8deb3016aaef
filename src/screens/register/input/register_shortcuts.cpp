/*
 * Maps key presses to register intents through one fixed table. registerShortcutIntentFor()
 * filters out presses that must not count and then looks for an exact entry in the table; carrying
 * out the intent is left to the caller. registerShortcutIntentName() gives the text form of an
 * intent.
 */
#include "screens/register/input/register_shortcuts.h"

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. No two rows share both key and modifiers, so their order does not affect the lookup; a
// new row must keep it that way.
const QList<RegisterShortcutBinding> &registerShortcutBindings()
{
    using I = RegisterShortcutIntent;
    // key, ctrl, shift, alt, meta, intent
    static const QList<RegisterShortcutBinding> bindings{
        {Qt::Key_Slash, false, false, false, false, I::focusSearch},
        {Qt::Key_F2, false, false, false, false, I::park},
        {Qt::Key_F3, false, false, false, false, I::pay},
        {Qt::Key_Return, false, true, false, false, I::pay},
        {Qt::Key_F4, false, false, false, false, I::openHeld},
        {Qt::Key_F5, false, false, false, false, I::openHeld},
        {Qt::Key_F6, false, false, false, false, I::lock},
        {Qt::Key_L, false, false, false, true, I::lock},
        {Qt::Key_L, true, false, false, false, I::lock},
        {Qt::Key_Delete, false, true, false, false, I::clearCart},
        {Qt::Key_Backspace, false, true, false, false, I::clearCart},
        {Qt::Key_F11, false, false, false, false, I::fullscreen},
        {Qt::Key_F, true, false, false, true, I::fullscreen},
        {Qt::Key_F1, false, false, false, false, I::shortcutsHelp},
    };
    return bindings;
}

std::optional<RegisterShortcutIntent> registerShortcutIntentFor(const PosKeyPress &key)
{
    // Ignoring the release keeps one press from yielding its intent twice.
    if (key.phase == PosKeyPress::Phase::up)
        return std::nullopt;
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return;
    // a keypad-flagged Return is the keypad's too.
    if (key.key == Qt::Key_Return && key.keypad)
        return std::nullopt;
    // Modifiers must be equal, not merely included: Ctrl+L gives lock, but Ctrl+Shift+L gives
    // nothing because shift differs. Return without Shift has no row and also gives nothing.
    for (const RegisterShortcutBinding &binding : registerShortcutBindings()) {
        if (binding.key == key.key && binding.ctrl == key.ctrl && binding.shift == key.shift &&
            binding.alt == key.alt && binding.meta == key.meta)
            return binding.intent;
    }
    return std::nullopt;
}

QString registerShortcutIntentName(RegisterShortcutIntent intent)
{
    switch (intent) {
    case RegisterShortcutIntent::focusSearch:
        return QStringLiteral("focusSearch");
    case RegisterShortcutIntent::park:
        return QStringLiteral("park");
    case RegisterShortcutIntent::pay:
        return QStringLiteral("pay");
    case RegisterShortcutIntent::openHeld:
        return QStringLiteral("openHeld");
    case RegisterShortcutIntent::lock:
        return QStringLiteral("lock");
    case RegisterShortcutIntent::clearCart:
        return QStringLiteral("clearCart");
    case RegisterShortcutIntent::shortcutsHelp:
        return QStringLiteral("shortcutsHelp");
    // Leaves the switch for the final return, which also serves any value without a case, so a new
    // intent needs its own case or it is named "fullscreen".
    case RegisterShortcutIntent::fullscreen:
        break;
    }
    return QStringLiteral("fullscreen");
}
