/*
 * Relays one controller to the pairing screen: its changed signal is passed on as this object's
 * own, and the texts are read from it on every call.
 */
#include "screens/pair_device_screen_state.h"

#include "providers/pos_controller.h"

PairDeviceScreenState::PairDeviceScreenState(QObject *parent)
    : QObject(parent)
{
}

void PairDeviceScreenState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Without this, a controller that was replaced would go on refreshing the screen.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // Null is allowed and detaches the screen: the placeholder code and an empty error remain.
    if (controller)
        connect(controller, &PosController::changed, this, &PairDeviceScreenState::changed);
    emit changed();
}

QString PairDeviceScreenState::codeText() const
{
    // An empty code from the server shows as an empty box, not as "------".
    if (!m_controller || !m_controller->pairingCode())
        return noCodeText;
    return *m_controller->pairingCode();
}

QString PairDeviceScreenState::errorText() const
{
    return m_controller ? m_controller->errorMessageText() : QString();
}

void PairDeviceScreenState::generateNewCode()
{
    if (m_controller)
        m_controller->requestRefreshPairingCode();
}

void PairDeviceScreenState::skipToLogin()
{
    if (m_controller)
        m_controller->skipPairingToLogin();
}
