/*
 * Watches the application's events and passes key presses and releases arriving at a window to the
 * registered callbacks, until one answers true. The first addHandler call installs the filter; the
 * handler list then decides whether an event needs any work.
 */
#include "screens/register/input/pos_keyboard_handlers.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QWindow>

PosKeyboardHandlers::PosKeyboardHandlers(QObject *parent)
    : QObject(parent)
{
}

PosKeyboardHandlers *PosKeyboardHandlers::instance()
{
    static PosKeyboardHandlers *handlers = [] {
        auto *created = new PosKeyboardHandlers(QCoreApplication::instance());
        return created;
    }();
    return handlers;
}

void PosKeyboardHandlers::ensureInstalled()
{
    // Without an application object nothing is installed and the flag stays false, so the next
    // addHandler tries again.
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

int PosKeyboardHandlers::addHandler(Handler handler)
{
    ensureInstalled();
    // Ids only count up, so removing an id a second time cannot hit a newer handler.
    const int id = m_nextId++;
    m_handlers.push_back(Entry{id, std::move(handler)});
    return id;
}

void PosKeyboardHandlers::removeHandler(int id)
{
    std::erase_if(m_handlers, [id](const Entry &entry) { return entry.id == id; });
}

bool PosKeyboardHandlers::textFieldFocused()
{
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    QInputMethodQueryEvent query(Qt::ImEnabled);
    // sendEvent delivers at once, so the answer is already in query on the next line.
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool PosKeyboardHandlers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // The window's delivery to its items passes through here again; each
    // key event is offered once, when it reaches the window.
    if (!watched->isWindowType() || m_handlers.empty())
        return false;
    const PosKeyPress press = PosKeyPress::fromEvent(*static_cast<QKeyEvent *>(event));
    const bool textField = textFieldFocused();
    // A handler may add or remove handlers: walk a copy, newest first.
    const std::vector<Entry> handlers = m_handlers;
    // A handler removed during this walk is still in the copy and may yet be called for this key.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        // A handler that throws counts as not having consumed the key: the next one is asked, and
        // no exception leaves the event filter.
        try {
            if (it->handler(press, textField))
                return true;
        } catch (const std::exception &error) {
            qWarning().noquote() << "[INPUT] key handler failed:" << error.what();
        } catch (...) {
            qWarning().noquote() << "[INPUT] key handler failed";
        }
    }
    return false;
}
