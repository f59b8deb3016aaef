#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "screens/register/input/pos_key_press.h"

// What a register key binding asks for.
enum class RegisterShortcutIntent { focusSearch, park, pay, openHeld, lock, clearCart, fullscreen, shortcutsHelp };

struct RegisterShortcutBinding
{
    int key = 0; // Qt::Key, the logical key
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    RegisterShortcutIntent intent = RegisterShortcutIntent::focusSearch;
};

// The register's fourteen bindings, in order.
const QList<RegisterShortcutBinding> &registerShortcutBindings();

// The intent of a key press (down or repeat) that matches a binding: the
// logical key, and exactly the listed Ctrl/Shift/Alt/Meta. The keypad's
// Enter is not Enter.
std::optional<RegisterShortcutIntent> registerShortcutIntentFor(const PosKeyPress &key);
QString registerShortcutIntentName(RegisterShortcutIntent intent);
