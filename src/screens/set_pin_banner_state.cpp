/*
 * Decides whether the register offers to set a POS PIN. The first controller starts one load,
 * which asks a replaceable per-user store whether the offer was dismissed. The result goes into a
 * visible flag, which a dismissal or a reported save clears again. That flag counts only together
 * with the controller's live PIN state, so either one can hide the banner.
 */
#include "screens/set_pin_banner_state.h"

#include "services/pos_pin_prompt_storage.h"

PinBannerState::PinBannerState(QObject *parent)
    : QObject(parent)
    , m_isDismissed([](qint64 userId) -> QCoro::Task<bool> { co_return PosPinPromptStorage::isDismissed(userId); })
    , m_dismiss([](qint64 userId) -> QCoro::Task<void> {
        PosPinPromptStorage::dismiss(userId);
        co_return;
    })
{
}

void PinBannerState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_controllerConnection);
    m_controller = controller;
    // A PIN saved anywhere hides the banner at once.
    if (controller)
        m_controllerConnection = connect(controller, &PosController::changed, this, &PinBannerState::changed);
    emit changed();
    // The flag goes up before load() runs, so a later controller swap starts no second one. A null
    // controller leaves it down, and the load waits for a real controller.
    if (controller && !m_loadStarted) {
        m_loadStarted = true;
        load();
    }
}

void PinBannerState::setPromptStore(IsDismissed isDismissed, Dismiss dismiss)
{
    m_isDismissed = std::move(isDismissed);
    m_dismiss = std::move(dismiss);
}

qint64 PinBannerState::userId() const
{
    if (!m_controller || !m_controller->staffProfile())
        return 0;
    return m_controller->staffProfile()->user.id;
}

bool PinBannerState::shown() const
{
    return !m_loading && m_visible && !(m_controller && m_controller->hasPosPin());
}

QCoro::Task<void> PinBannerState::load()
{
    QPointer<PinBannerState> self(this);
    const qint64 id = userId();
    const bool hasPin = m_controller && m_controller->hasPosPin();
    bool visible = false;
    // An id of 0 stands for no staff profile: the store is not asked and the banner stays hidden.
    if (!hasPin && id > 0) {
        bool dismissed = false;
        if (m_isDismissed) {
            try {
                QCoro::Task<bool> reading = m_isDismissed(id);
                dismissed = co_await std::move(reading);
            } catch (...) {
                // An unreadable dismissal counts as not dismissed, so the offer shows.
                dismissed = false;
            }
        }
        if (!self)
            co_return;
        visible = !dismissed;
    }
    m_loading = false;
    m_visible = visible;
    emit changed();
}

void PinBannerState::dismiss()
{
    dismissForUser();
}

QCoro::Task<void> PinBannerState::dismissForUser()
{
    QPointer<PinBannerState> self(this);
    const qint64 id = userId();
    // Without a user or a store nothing is kept, and the banner is hidden in memory only.
    if (id > 0 && m_dismiss) {
        try {
            QCoro::Task<void> storing = m_dismiss(id);
            co_await std::move(storing);
        } catch (...) {
            // Not stored: the banner stays, so the choice can be made again.
            co_return;
        }
        if (!self)
            co_return;
    }
    m_visible = false;
    emit changed();
}

void PinBannerState::pinSaved()
{
    m_visible = false;
    emit changed();
}
