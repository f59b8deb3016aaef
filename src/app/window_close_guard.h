#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "widgets/pos_standard_dialogs.h"

class QWindow;

// Asks before the desktop window closes. Every close request while the
// guard is installed is refused and handed to the confirmation; only a
// confirmed "Exit" closes the window and ends the run with exit code 0.
class WindowCloseGuard : public QObject
{
    Q_OBJECT

public:
    // Answers the question through the callback (true: close).
    using Confirmation = std::function<void(std::function<void(bool)> answer)>;
    // What a confirmed close does after the window is gone (tests replace it).
    using Exit = std::function<void(int exitCode)>;

    explicit WindowCloseGuard(Confirmation confirmation, QObject *parent = nullptr);
    ~WindowCloseGuard() override;

    void install(QWindow *window);
    void dispose();

    bool isClosing() const { return closing; }
    void setExit(Exit exit) { this->exit = std::move(exit); }

    // The question for the current state of the register.
    static PosConfirmRequest confirmationFor(bool openTicket, bool unpaidQr);

    // While true (an update installer is about to run) the window closes
    // without a question.
    static void allowWindowCloseForUpdate(bool allow);
    static bool windowCloseAllowedForUpdate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void confirmAndClose();
    void closeNow();

    Confirmation confirmation;
    Exit exit;
    QPointer<QWindow> window;
    bool closing = false;
    bool installed = false;
    bool asking = false;
};
