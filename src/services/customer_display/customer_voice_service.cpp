/*
 * Works through a queue of ready tokens with one coroutine loop that plays a cue, pauses, then
 * takes the next token. m_speaking keeps a second loop from starting, and m_epoch tells a
 * suspended loop that the queue was emptied behind its back. Closing the board or switching
 * announcements off goes through stopAndClear(), which resets both together with the queue.
 */
#include "services/customer_display/customer_voice_service.h"

#include <QDebug>
#include <QSettings>

#include <QCoroTimer>

#include "services/customer_display/display_tasks.h"
#include "services/pos_storage.h"
#include "services/sound/pos_cart_sound.h"

namespace {

using display_tasks::errorText;
using display_tasks::detach;

} // namespace

CustomerVoiceService::CustomerVoiceService(QObject *parent)
    : QObject(parent)
{
}

CustomerVoiceService &CustomerVoiceService::instance()
{
    // Held by pointer and never deleted, so a loop suspended in a cue still finds its object at
    // process exit.
    static CustomerVoiceService *service = new CustomerVoiceService();
    return *service;
}

QCoro::Task<void> CustomerVoiceService::loadSettings()
{
    try {
        const bool enabled = PosStorage::openPreferences()->value(enabledKey, true).toBool();
        if (enabled != m_enabled) {
            m_enabled = enabled;
            emit changed();
        }
    } catch (...) {
    }
    co_return;
}

QCoro::Task<void> CustomerVoiceService::setEnabled(bool enabled)
{
    const bool changedValue = enabled != m_enabled;
    // Memory is updated before the store, so the switch takes effect for this run even when saving
    // throws.
    m_enabled = enabled;
    try {
        auto preferences = PosStorage::openPreferences();
        preferences->setValue(enabledKey, enabled);
        preferences->sync();
    } catch (...) {
    }
    if (!enabled)
        stopAndClear();
    if (changedValue)
        emit changed();
    co_return;
}

void CustomerVoiceService::setCustomerScreenActive(bool active)
{
    m_customerScreenActive = active;
    if (!active)
        stopAndClear();
}

void CustomerVoiceService::announceReadyToken(const QString &token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || !mayAnnounce())
        return;
    // Only waiting tokens count as duplicates. One whose cue is playing has already left the queue
    // and can be queued again.
    if (m_tokenQueue.contains(trimmed))
        return;
    m_tokenQueue.append(trimmed);
    // Returns at once when a loop is already running; that loop finds the new token on its next
    // pass.
    processNext();
}

QCoro::Task<void> CustomerVoiceService::testAnnouncement()
{
    try {
        co_await playCue();
        qDebug().noquote() << "[CustomerVoice] Test token 1";
    } catch (...) {
        qDebug().noquote() << "[CustomerVoice]" << errorText(std::current_exception());
    }
}

QCoro::Task<void> CustomerVoiceService::processNext()
{
    // The service lives for the process (tests included), so no lifetime guard.
    while (!m_speaking && mayAnnounce() && !m_tokenQueue.isEmpty()) {
        // Set before the first suspension, so a token arriving during the cue cannot start a
        // second loop.
        m_speaking = true;
        const quint64 epoch = m_epoch;
        const QString token = m_tokenQueue.takeFirst();
        try {
            emit tokenAnnounced(token);
            co_await playCue();
            qDebug().noquote() << "[CustomerVoice] Token" << token;
            co_await display_tasks::sleepFor(m_cueGap);
        } catch (...) {
            qDebug().noquote() << "[CustomerVoice]" << errorText(std::current_exception());
        }
        // Emptied meanwhile: a newer announcer may own the flag now.
        if (epoch != m_epoch)
            co_return;
        m_speaking = false;
    }
}

QCoro::Task<void> CustomerVoiceService::playCue()
{
    if (m_cue) {
        // The copy keeps the callable alive while its task is suspended, even if the hook is
        // replaced meanwhile.
        auto cue = m_cue;
        co_await cue();
        co_return;
    }
    co_await PosCartSound::instance().playNewOrderAlert();
}

void CustomerVoiceService::stopAndClear()
{
    m_tokenQueue.clear();
    m_speaking = false;
    ++m_epoch;
}

void CustomerVoiceService::setCueForTesting(std::function<QCoro::Task<void>()> cue)
{
    m_cue = std::move(cue);
}

void CustomerVoiceService::setCueGapForTesting(std::chrono::milliseconds gap)
{
    m_cueGap = gap;
}

void CustomerVoiceService::resetForTesting()
{
    // The epoch goes on counting up here, so a loop left from before the reset still sees a
    // mismatch and ends.
    stopAndClear();
    m_customerScreenActive = false;
    m_enabled = true;
    m_cue = nullptr;
    m_cueGap = defaultCueGap;
}
