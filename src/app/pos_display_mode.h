#pragma once

#include <QSize>
#include <QString>

class QWindow;

// Full-screen control of the desktop window. The wish is stored per device
// ("pos_fullscreen_enabled", on when absent) and applied only once the
// window has been set up and shown; until then changes are only kept.
class PosDisplayMode
{
public:
    static inline const QString preferenceKey = QStringLiteral("pos_fullscreen_enabled");
    static constexpr QSize minimumSize{1024, 700};

    // The window the operations act on; the first step of set-up.
    static void setWindow(QWindow *window);
    static QWindow *window();

    // Reads the wish, prepares the window (centred, minimum size, normal
    // frame), shows and focuses it, then applies the wish.
    static void initialize();
    // When the window is ready, puts it into the wished state if it differs.
    static void apply();
    // Keeps and stores the wish, then applies it.
    static void setEnabled(bool enabled);
    // Flips what the window shows (the wish until the window is ready);
    // answers the new wish.
    static bool toggle();

    static bool isEnabled();
    // Whether the window is in full screen now; a window manager may have
    // taken it out. The wish while the window is not ready.
    static bool isShownFullScreen();
    static bool isWindowReady();

    // Forgets the window and the flags (tests).
    static void reset();
};
