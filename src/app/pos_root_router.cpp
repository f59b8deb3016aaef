/*
 * Chooses the root screen from a small snapshot of the register's state. The controller's changed
 * signal leads to follow(), which takes a new PosRouterInput and passes it to apply(); that stores
 * it, stops the kitchen board on a sign-out and emits changed(). screenFor() depends on nothing
 * but the snapshot it is given. setInput() feeds apply() directly, so the router also works
 * without a controller.
 */
#include "app/pos_root_router.h"

#include <QDebug>

#include "providers/kitchen_controller.h"
#include "screens/kitchen/kitchen_qml_types.h"
#include "screens/waiter/waiter_qml_types.h"
#include "screens/picker_qml_types.h"
#include "screens/lock_screen_state.h"
#include "screens/auth_hero_model.h"
#include "screens/shift/shift_dialogs.h"

PosRouterInput PosRouterInput::of(const PosController &controller)
{
    PosRouterInput input;
    input.phase = controller.phase();
    input.errorMessage = controller.errorMessage();
    input.workMode = controller.workMode();
    input.canUseRegister = controller.canUseRegister();
    input.canUseCaptain = controller.canUseCaptain();
    input.canUseKitchen = controller.canUseKitchen();
    return input;
}

PosRootRouter::PosRootRouter(QObject *parent)
    : QObject(parent)
{
    // The router exists before any screen is loaded.
    installAuthScreenTypes();
    registerPickerQmlTypes();
    registerLockScreenQmlType();
    registerKitchenQmlTypes();
    registerWaiterQmlTypes();
    registerShiftAndReportsQmlTypes();
}

PosRootRouter::~PosRootRouter() = default;

void PosRootRouter::attach(PosController *controller, KitchenController *kitchen)
{
    // Without this, a second attach() would leave the router following two controllers.
    if (m_connection)
        disconnect(m_connection);
    m_controller = controller;
    m_kitchen = kitchen;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &PosRootRouter::follow);
    // Takes over the state the controller already has instead of waiting for its next change. With
    // a null controller follow() returns and the last input stays.
    follow();
}

void PosRootRouter::setInput(const PosRouterInput &input)
{
    apply(input);
}

void PosRootRouter::follow()
{
    if (!m_controller)
        return;
    try {
        apply(PosRouterInput::of(*m_controller));
    } catch (const std::exception &error) {
        qWarning().noquote() << "Router could not read the register state:" << error.what();
    }
}

void PosRootRouter::apply(const PosRouterInput &input)
{
    m_input = input;
    const bool nowSignedIn = signedIn();
    // Only the step from signed in to signed out stops the board. A locked register counts as
    // signed in, so going from ready to locked leaves it running.
    if (m_wasSignedIn && !nowSignedIn && m_kitchen) {
        try {
            m_kitchen->stop();
        } catch (const std::exception &error) {
            qWarning().noquote() << "Kitchen board did not stop:" << error.what();
        }
    }
    // Updated even when stop() threw, so the next change does not try to stop the board again.
    m_wasSignedIn = nowSignedIn;
    emit changed();
}

bool PosRootRouter::signedIn() const
{
    return m_input.phase == PosAppPhase::ready || m_input.phase == PosAppPhase::locked;
}

PosRootScreen PosRootRouter::screenFor(const PosRouterInput &input)
{
    switch (input.phase) {
    case PosAppPhase::loading: return PosRootScreen::bootstrap;
    case PosAppPhase::setup: return PosRootScreen::setup;
    case PosAppPhase::pairDevice: return PosRootScreen::pairDevice;
    case PosAppPhase::login: return PosRootScreen::login;
    case PosAppPhase::contextPicker: return PosRootScreen::contextPicker;
    case PosAppPhase::modePicker: return PosRootScreen::modePicker;
    case PosAppPhase::terminalPicker: return PosRootScreen::terminalPicker;
    case PosAppPhase::error: return PosRootScreen::connectionError;
    case PosAppPhase::ready:
    case PosAppPhase::locked:
        break;
    }
    // Reached only in the ready and locked phases. The order matters: no permission at all gives
    // the picker, and a user with the kitchen alone gets its shell whatever the work mode says.
    if (!input.canUseRegister && !input.canUseCaptain && !input.canUseKitchen)
        return PosRootScreen::modePicker;
    if (!input.canUseRegister && !input.canUseCaptain)
        return PosRootScreen::kitchenShell;
    // A work mode the user has no right to leads to the picker, not to another shell: waiter mode
    // without canUseCaptain gives modePicker even if the register is allowed.
    if (input.workMode == PosWorkMode::register_ && !input.canUseRegister)
        return PosRootScreen::modePicker;
    if (input.workMode == PosWorkMode::waiter && !input.canUseCaptain)
        return PosRootScreen::modePicker;
    if (input.workMode == PosWorkMode::kitchen && !input.canUseKitchen)
        return PosRootScreen::modePicker;
    if (input.workMode == PosWorkMode::waiter)
        return PosRootScreen::waiterShell;
    if (input.workMode == PosWorkMode::kitchen)
        return PosRootScreen::kitchenShell;
    return PosRootScreen::registerShell;
}

QString PosRootRouter::nameOf(PosRootScreen screen)
{
    switch (screen) {
    case PosRootScreen::bootstrap: return QStringLiteral("PosBootstrapScreen");
    case PosRootScreen::setup: return QStringLiteral("SetupScreen");
    case PosRootScreen::pairDevice: return QStringLiteral("PairDeviceScreen");
    case PosRootScreen::login: return QStringLiteral("LoginScreen");
    case PosRootScreen::contextPicker: return QStringLiteral("ContextPickerScreen");
    case PosRootScreen::modePicker: return QStringLiteral("ModePickerScreen");
    case PosRootScreen::terminalPicker: return QStringLiteral("TerminalPickerScreen");
    case PosRootScreen::registerShell: return QStringLiteral("PosShell");
    case PosRootScreen::waiterShell: return QStringLiteral("WaiterShell");
    case PosRootScreen::kitchenShell: return QStringLiteral("KitchenShell");
    case PosRootScreen::connectionError: return QStringLiteral("ConnectionErrorCard");
    }
    // The switch has no default, so a compiler that checks enum switches can warn about a screen
    // without a name; this line covers values outside the enum.
    return QString();
}

void PosRootRouter::retry()
{
    try {
        // Sent first, and also without a controller, so a listener can act when the router is
        // driven by setInput() alone.
        emit retryRequested();
        if (m_controller)
            m_controller->requestInitialize();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Retry failed to start:" << error.what();
    }
}

void PosRootRouter::changeServer()
{
    try {
        emit changeServerRequested();
        if (m_controller)
            m_controller->requestResetServer();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Change server failed to start:" << error.what();
    }
}
