/*
 * Keeps the wish for full screen apart from what the window really shows, and brings the two into
 * line on request. The window, the wish and a ready flag are shared by the functions. setWindow()
 * has to come before initialize(), which reads the stored wish and shows the window at normal
 * size; from then on apply() acts.
 */
#include "app/pos_display_mode.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include "services/pos_storage.h"

namespace {

QPointer<QWindow> theWindow;
bool fullScreenWanted = true;
bool windowReady = false;

} // namespace

void PosDisplayMode::setWindow(QWindow *window)
{
    theWindow = window;
}

QWindow *PosDisplayMode::window()
{
    return theWindow;
}

void PosDisplayMode::initialize()
{
    fullScreenWanted = PosStorage::openPreferences()->value(preferenceKey, true).toBool();
    QWindow *window = theWindow;
    if (!window)
        return;
    window->setMinimumSize(minimumSize);
    window->setFlag(Qt::FramelessWindowHint, false);
    // Each side grows on its own: 800 x 900 becomes 1024 x 900.
    QSize size = window->size().expandedTo(minimumSize);
    window->resize(size);
    if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size()).expandedTo(minimumSize);
        window->setPosition(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    window->showNormal();
    window->requestActivate();
    // Must precede apply(), which returns while the flag is false.
    windowReady = true;
    apply();
}

void PosDisplayMode::apply()
{
    QWindow *window = theWindow;
    if (!windowReady || !window)
        return;
    const bool isFullScreen = window->windowStates().testFlag(Qt::WindowFullScreen);
    if (fullScreenWanted && !isFullScreen)
        window->showFullScreen();
    else if (!fullScreenWanted && isFullScreen)
        window->showNormal();
}

void PosDisplayMode::setEnabled(bool enabled)
{
    fullScreenWanted = enabled;
    PosStorage::openPreferences()->setValue(preferenceKey, enabled);
    apply();
}

bool PosDisplayMode::toggle()
{
    // If the window manager took the window out of full screen, the wish is still true; going by
    // the shown state, one toggle brings full screen back instead of only clearing the wish.
    setEnabled(!isShownFullScreen());
    return fullScreenWanted;
}

bool PosDisplayMode::isEnabled()
{
    return fullScreenWanted;
}

bool PosDisplayMode::isShownFullScreen()
{
    QWindow *window = theWindow;
    if (!windowReady || !window)
        return fullScreenWanted;
    return window->windowStates().testFlag(Qt::WindowFullScreen);
}

bool PosDisplayMode::isWindowReady()
{
    return windowReady;
}

void PosDisplayMode::reset()
{
    theWindow = nullptr;
    fullScreenWanted = true;
    windowReady = false;
}
