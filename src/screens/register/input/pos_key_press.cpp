/*
 * Converts native key events and the fields of QML ones into one PosKeyPress form, with a shared
 * step for the modifiers.
 */
#include "screens/register/input/pos_key_press.h"

#include <QKeyEvent>

namespace {

void setModifiers(PosKeyPress &press, Qt::KeyboardModifiers modifiers)
{
    press.ctrl = modifiers.testFlag(Qt::ControlModifier);
    press.shift = modifiers.testFlag(Qt::ShiftModifier);
    press.alt = modifiers.testFlag(Qt::AltModifier);
    press.meta = modifiers.testFlag(Qt::MetaModifier);
    press.keypad = modifiers.testFlag(Qt::KeypadModifier);
}

} // namespace

PosKeyPress PosKeyPress::fromEvent(const QKeyEvent &event)
{
    PosKeyPress press;
    // Release is tested first, so the release half of an auto-repeat becomes up and not repeat.
    if (event.type() == QEvent::KeyRelease)
        press.phase = Phase::up;
    else
        press.phase = event.isAutoRepeat() ? Phase::repeat : Phase::down;
    press.key = event.key();
    press.text = event.text();
    press.timestamp = qint64(event.timestamp());
    setModifiers(press, event.modifiers());
    return press;
}

PosKeyPress PosKeyPress::fromQml(int key, int modifiers, const QString &text, bool autoRepeat)
{
    // Only down or repeat can result here, and timestamp keeps its default 0, meaning unknown.
    PosKeyPress press;
    press.phase = autoRepeat ? Phase::repeat : Phase::down;
    press.key = key;
    press.text = text;
    setModifiers(press, Qt::KeyboardModifiers(modifiers));
    return press;
}
