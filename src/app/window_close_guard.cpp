/*
 * Filters the window's close events so that closing takes a yes from the confirmation callback. A
 * refused event sends out the question, and the answer may come back at once or later. A yes
 * removes the filter, closes and destroys the window, then calls the exit function. One flag
 * shared by all guards lets an update skip the question.
 */
#include "app/window_close_guard.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QWindow>

#include "app/pos_display_mode.h"

namespace {

bool updateCloseAllowed = false;

} // namespace

WindowCloseGuard::WindowCloseGuard(Confirmation confirmation, QObject *parent)
    : QObject(parent), confirmation(std::move(confirmation)),
      exit([](int exitCode) { QCoreApplication::exit(exitCode); })
{
}

WindowCloseGuard::~WindowCloseGuard()
{
    dispose();
}

void WindowCloseGuard::install(QWindow *window)
{
    if (installed || !window)
        return;
    if (!PosDisplayMode::window())
        PosDisplayMode::setWindow(window);
    this->window = window;
    window->installEventFilter(this);
    installed = true;
}

void WindowCloseGuard::dispose()
{
    if (!installed)
        return;
    if (window)
        window->removeEventFilter(this);
    // The window pointer is kept, because closeNow calls this first and then still has to close
    // the window.
    installed = false;
}

PosConfirmRequest WindowCloseGuard::confirmationFor(bool openTicket, bool unpaidQr)
{
    // Fixed texts: the question must read the same whatever the catalogs hold.
    const bool risky = openTicket || unpaidQr;
    PosConfirmRequest request;
    request.title = QStringLiteral("Exit POS?");
    request.message = risky ? QStringLiteral("There is an open ticket or unpaid QR. Close the POS anyway?")
                            : QStringLiteral("Are you sure you want to close the POS app?");
    request.confirmLabel = QStringLiteral("Exit");
    request.icon = QStringLiteral("logout");
    request.destructive = risky;
    return request;
}

void WindowCloseGuard::allowWindowCloseForUpdate(bool allow)
{
    updateCloseAllowed = allow;
}

bool WindowCloseGuard::windowCloseAllowedForUpdate()
{
    return updateCloseAllowed;
}

bool WindowCloseGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    if (closing || updateCloseAllowed)
        return false;
    event->ignore();
    confirmAndClose();
    return true;
}

void WindowCloseGuard::confirmAndClose()
{
    // One question at a time; a second click on the close button waits for it.
    if (asking || !confirmation)
        return;
    // Set before the call, since the callback may answer before it returns and clears the flag
    // itself.
    asking = true;
    // An answer that comes after the guard was deleted finds a null pointer and does nothing.
    QPointer<WindowCloseGuard> self(this);
    try {
        confirmation([self](bool confirmed) {
            if (!self)
                return;
            self->asking = false;
            if (confirmed && !self->closing)
                self->closeNow();
        });
    } catch (const std::exception &error) {
        // Without this, a failed question would block every later one.
        asking = false;
        qWarning().noquote() << "Window close confirmation failed:" << error.what();
    }
}

void WindowCloseGuard::closeNow()
{
    // A second yes finds this set and does not close again.
    closing = true;
    dispose();
    if (window) {
        window->close();
        window->destroy();
    }
    if (exit)
        exit(0);
}
