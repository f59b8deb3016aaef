/*
 * Runs the terminal picker by forwarding to a set of callbacks, which forController binds to a
 * PosController. Setting the controller from QML fills the callbacks and passes on the
 * controller's changed signal, so that bindings read the terminals and texts again. User actions
 * go the other way, and those that wait for the controller catch a failure and show it as a
 * message if the picker still exists.
 */
#include "screens/terminal_picker_state.h"

#include <QVariantMap>

#include "providers/pos_controller.h"
#include "services/pos_user_facing_error.h"
#include "widgets/pos_toast_host.h"

TerminalPickerState::TerminalPickerState(QObject *parent)
    : QObject(parent)
{
}

TerminalPickerState::Backend TerminalPickerState::forController(PosController *controller)
{
    // Held weakly by the callbacks, which may outlive the controller: once it is destroyed the
    // terminal list is empty, the way back is refused and the actions finish without doing
    // anything.
    QPointer<PosController> c(controller);
    Backend b;
    b.terminals = [c] {
        return c && c->bootstrap() ? c->bootstrap()->posTerminals : QList<PosTerminalInfo>();
    };
    b.branchName = [c]() -> std::optional<QString> {
        if (c && c->bootstrap())
            return c->bootstrap()->branch.name;
        return std::nullopt;
    };
    b.errorMessage = [c] { return c ? c->errorMessage() : std::nullopt; };
    b.frame = [c] { return PickerFrame::of(c.data()); };
    b.selectTerminal = [c](PosTerminalInfo terminal) -> QCoro::Task<void> {
        if (c)
            co_await c->selectTerminal(terminal);
    };
    b.skipTerminalSelection = [c]() -> QCoro::Task<void> {
        if (c)
            co_await c->skipTerminalSelection();
    };
    b.logout = [c] {
        if (c)
            c->requestLogout();
    };
    b.showError = [](const QString &message) { showPosErrorSnackBar(message); };
    b.canReturnFromPicker = [c] { return c && c->canReturnFromPicker(); };
    b.returnFromPicker = [c]() -> QCoro::Task<void> {
        if (c)
            co_await c->returnFromPicker();
    };
    return b;
}

QObject *TerminalPickerState::controllerObject() const
{
    return m_controller.data();
}

void TerminalPickerState::setControllerObject(QObject *object)
{
    auto *controller = qobject_cast<PosController *>(object);
    // The first controller stays: null, an object of another type or a second controller is
    // ignored. After the first one is destroyed m_controller reads null, so a new one is accepted.
    if (!controller || m_controller)
        return;
    m_controller = controller;
    connect(controller, &PosController::changed, this, &TerminalPickerState::changed);
    start(forController(controller));
}

void TerminalPickerState::start(Backend backend)
{
    m_backend = std::move(backend);
    emit changed();
}

QList<PosTerminalInfo> TerminalPickerState::terminals() const
{
    return m_backend.terminals ? m_backend.terminals() : QList<PosTerminalInfo>();
}

QVariantList TerminalPickerState::terminalRows() const
{
    QVariantList rows;
    for (const PosTerminalInfo &terminal : terminals())
        rows << QVariantMap{{QStringLiteral("code"), terminal.code}, {QStringLiteral("name"), terminal.name}};
    return rows;
}

QString TerminalPickerState::branchName() const
{
    const auto name = m_backend.branchName ? m_backend.branchName() : std::nullopt;
    return name.value_or(QString());
}

void TerminalPickerState::showError(const QString &message)
{
    if (m_backend.showError)
        m_backend.showError(message);
}

void TerminalPickerState::chooseTerminal(int index)
{
    // Read afresh, as the list may have changed since the rows were drawn. With three terminals, 0
    // to 2 select one, while -1 and 3 do nothing.
    const QList<PosTerminalInfo> list = terminals();
    if (index >= 0 && index < list.size())
        select(list.at(index));
}

void TerminalPickerState::continueWithoutTerminal()
{
    skip();
}

void TerminalPickerState::signOut()
{
    if (m_backend.logout)
        m_backend.logout();
}

void TerminalPickerState::goBack()
{
    // Asked again at the click, because the answer may have changed since the button was shown.
    if (canGoBack())
        back();
}

QCoro::Task<void> TerminalPickerState::select(PosTerminalInfo terminal)
{
    if (!m_backend.selectTerminal)
        co_return;
    QPointer<TerminalPickerState> self(this);
    // Local copies keep the callbacks alive across the wait. A coroutine lambda reaches its
    // captures through its function object, which would be gone with m_backend if the picker were
    // destroyed meanwhile.
    auto selectTerminal = m_backend.selectTerminal;
    auto errorMessage = m_backend.errorMessage;
    std::exception_ptr failure;
    try {
        co_await selectTerminal(terminal);
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on members are reached through self only, since the picker may have closed during
    // the wait.
    if (!self)
        co_return;
    // A thrown failure comes first; the controller's own error message is read only when the call
    // returned normally.
    if (failure)
        self->showError(posUserFacingError(failure));
    else if (const auto message = errorMessage ? errorMessage() : std::nullopt)
        self->showError(*message);
}

QCoro::Task<void> TerminalPickerState::skip()
{
    co_await runShowingFailure(m_backend.skipTerminalSelection);
}

QCoro::Task<void> TerminalPickerState::back()
{
    co_await runShowingFailure(m_backend.returnFromPicker);
}

// Shared by skip() and back(). The step is taken by value so that it lives in this coroutine's
// frame until it finishes, even if the picker does not. Unlike select(), it reports thrown
// failures only and does not read errorMessage.
QCoro::Task<void> TerminalPickerState::runShowingFailure(std::function<QCoro::Task<void>()> step)
{
    if (!step)
        co_return;
    QPointer<TerminalPickerState> self(this);
    std::exception_ptr failure;
    try {
        co_await step();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure)
        self->showError(posUserFacingError(failure));
}
