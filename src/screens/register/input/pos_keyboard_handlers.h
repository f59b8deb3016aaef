#pragma once

#include <QObject>

#include <functional>
#include <vector>

#include "screens/register/input/pos_key_press.h"

// Keyboard-wide key handlers: one application event filter that offers
// every key event of the application's windows, whatever holds the focus, to
// the handlers registered at run time, newest first. A handler answers
// whether it consumed the key; a consumed key goes no further.
class PosKeyboardHandlers : public QObject
{
    Q_OBJECT

public:
    // textFieldFocused: the focus object takes text input.
    using Handler = std::function<bool(const PosKeyPress &key, bool textFieldFocused)>;

    static PosKeyboardHandlers *instance();

    // Answers an id for removeHandler.
    int addHandler(Handler handler);
    void removeHandler(int id);
    int handlerCount() const { return int(m_handlers.size()); }

    // Whether the application's focus object is a text field (it answers the
    // input-method query as enabled).
    static bool textFieldFocused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PosKeyboardHandlers(QObject *parent = nullptr);
    void ensureInstalled();

    struct Entry
    {
        int id = 0;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
    int m_nextId = 1;
    bool m_installed = false;
};
