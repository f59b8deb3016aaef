/*
 * Holds the server address being typed and saves it on submit. The first setController() call, or
 * an earlier setAddress(), settles the prefill. submitAddress() normalizes the text, refuses an
 * empty result and waits for the injected save or the controller's; a failure ends up in the error
 * line.
 */
#include "screens/setup_screen_state.h"

#include "config/platform_config.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"

SetupScreenState::SetupScreenState(QObject *parent)
    : QObject(parent)
{
}

void SetupScreenState::setController(PosController *controller)
{
    // A first call with null already equals the held pointer. Testing m_prefilled too lets it
    // through, so the default address is still filled in.
    if (m_controller == controller && m_prefilled)
        return;
    m_controller = controller;
    if (!m_prefilled) {
        m_prefilled = true;
        const QString stored = controller ? controller->serverUrlText() : QString();
        m_address = stored.isEmpty() ? PlatformConfig::platformUrl() : stored;
        emit changed();
    }
    emit controllerChanged();
}

void SetupScreenState::setAddress(const QString &address)
{
    // Set before the comparison: even text equal to the current one counts as entered, and a later
    // controller does not replace it.
    m_prefilled = true;
    if (address == m_address)
        return;
    m_address = address;
    emit changed();
}

QString SetupScreenState::defaultAddress() const
{
    return PlatformConfig::platformUrl();
}

void SetupScreenState::submit()
{
    // The task frees itself when done; every error is caught inside.
    submitAddress();
}

QCoro::Task<void> SetupScreenState::submitAddress()
{
    const QString address = PlatformConfig::normalizeServerUrl(m_address.trimmed());
    if (address.isEmpty()) {
        m_errorText = PosTranslationStore::text(QStringLiteral("setupEnterUrl"), blankAddressText,
                                                {{QStringLiteral("app"), QStringLiteral("KOVRA POS")}});
        emit changed();
        co_return;
    }
    m_busy = true;
    m_errorText.clear();
    emit changed();

    QPointer<SetupScreenState> self(this);
    SaveAddress save = m_save;
    QPointer<PosController> controller = m_controller;
    // The error text waits in a local, because the screen may be gone by the time the save fails.
    std::optional<QString> failure;
    try {
        if (save) {
            co_await save(address);
        } else if (controller) {
            co_await controller->saveServerUrl(address);
        } else {
            // Caught just below, so a missing controller reaches the error line like other
            // failures.
            throw std::runtime_error("No register controller.");
        }
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Could not save the server address.");
    }
    if (!self)
        co_return;
    if (failure)
        self->m_errorText = *failure;
    self->m_busy = false;
    emit self->changed();
}
