#pragma once

#include <QString>

class QKeyEvent;

// One keyboard event as the register's key handlers see it.
struct PosKeyPress
{
    enum class Phase { down, repeat, up };

    Phase phase = Phase::down;
    int key = 0; // Qt::Key, the logical key
    QString text; // the produced character, may be empty
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    bool keypad = false;
    // When the window system saw the key, in ms of its own clock; 0 when unknown.
    qint64 timestamp = 0;

    static PosKeyPress fromEvent(const QKeyEvent &event);
    // From a QML KeyEvent's fields.
    static PosKeyPress fromQml(int key, int modifiers, const QString &text, bool autoRepeat);
};
