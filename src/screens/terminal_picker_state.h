/*
 * Gives the terminal picker's QML its properties and actions, all of them resting on a replaceable
 * set of callbacks. The values shown are not cached: each read asks the backend again, so QML sees
 * a new value only after changed() is emitted, and that one signal serves every property. The
 * invokable actions start coroutines where the work takes time and return without waiting for
 * them.
 */
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

#include "models/venue.h"
#include "screens/picker_frame.h"

class PosController;

// Terminal choice of phase terminalPicker: the branch's terminals from the
// bootstrap, or a way on without one when the branch has none.
class TerminalPickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(QVariantList terminalRows READ terminalRows NOTIFY changed) // {code, name}
    Q_PROPERTY(bool hasTerminals READ hasTerminals NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed) // empty without a bootstrap branch
    Q_PROPERTY(QString brandName READ brandName NOTIFY changed)
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    Q_PROPERTY(QString restaurantLogoUrl READ restaurantLogoUrl NOTIFY changed)
    Q_PROPERTY(QString heroSubtitle READ heroSubtitle NOTIFY changed)
    Q_PROPERTY(QString signedInName READ signedInName NOTIFY changed)
    Q_PROPERTY(QString statusLetter READ statusLetter NOTIFY changed)

public:
    // The picker's link to the rest of the program. A callback may be left empty: each is checked
    // before use, so a missing read gives a fallback and a missing action does nothing.
    struct Backend
    {
        std::function<QList<PosTerminalInfo>()> terminals;
        std::function<std::optional<QString>()> branchName;
        // Read after selectTerminal finishes without throwing; a value here is shown as the
        // failure of that choice.
        std::function<std::optional<QString>()> errorMessage;
        std::function<PickerFrame()> frame;
        std::function<QCoro::Task<void>(PosTerminalInfo)> selectTerminal;
        std::function<QCoro::Task<void>()> skipTerminalSelection;
        std::function<void()> logout;
        // Opened from inside the app: back to the register (or mode) in use.
        std::function<bool()> canReturnFromPicker;
        std::function<QCoro::Task<void>()> returnFromPicker;
        std::function<void(QString)> showError;
    };

    explicit TerminalPickerState(QObject *parent = nullptr);

    static Backend forController(PosController *controller);
    // Replaces all callbacks at once and emits changed(). It can be called without a controller,
    // and controllerObject() then stays null.
    void start(Backend backend);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);

    QVariantList terminalRows() const;
    bool hasTerminals() const { return !terminals().isEmpty(); }
    bool canGoBack() const { return m_backend.canReturnFromPicker && m_backend.canReturnFromPicker(); }
    QString branchName() const;
    QString brandName() const { return frame().brandName; }
    QString serverUrl() const { return frame().serverUrl; }
    QString restaurantLogoUrl() const { return frame().restaurantLogoUrl; }
    QString heroSubtitle() const { return frame().heroSubtitle; }
    QString signedInName() const { return frame().signedInName; }
    QString statusLetter() const { return frame().statusLetter; }

    // The row at index in the bootstrap's order; no busy state.
    Q_INVOKABLE void chooseTerminal(int index);
    Q_INVOKABLE void continueWithoutTerminal();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void goBack();

    // The awaitable forms behind the invokables. They skip the checks made there: back() does not
    // ask canGoBack() first.
    QCoro::Task<void> select(PosTerminalInfo terminal);
    QCoro::Task<void> skip();
    QCoro::Task<void> back();

signals:
    void changed();

private:
    QList<PosTerminalInfo> terminals() const;
    // Builds a frame for each property read; before start() it is the frame for no controller, so
    // the texts can already be bound.
    PickerFrame frame() const { return m_backend.frame ? m_backend.frame() : PickerFrame::of(nullptr); }
    void showError(const QString &message);
    // A failure of the step becomes a toast; never throws.
    QCoro::Task<void> runShowingFailure(std::function<QCoro::Task<void>()> step);

    Backend m_backend;
    // Not owned. It serves the controller property and the refusal of a second controller; the
    // callbacks carry their own pointer.
    QPointer<PosController> m_controller;
};
