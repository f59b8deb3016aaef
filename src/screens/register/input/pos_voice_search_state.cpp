/*
 * Runs a voice search session and turns recognised words into a menu item name. A tap goes through
 * toggle() and toggleAsync() to toggleSession(), which either stops the current session or starts
 * the recogniser with three callbacks for errors, status and results. Those callbacks hold a
 * guarded pointer and report through setListening(), showError() and onResult(). m_busy covers the
 * handling of one tap, m_listening is the visible state, and after dispose() state changes are no
 * longer announced.
 */
#include "screens/register/input/pos_voice_search_state.h"

#include <QDebug>

#include "models/menu.h"
#include "providers/pos_controller.h"
#include "screens/register/input/menu_voice_matcher.h"
#include "services/pos_user_facing_error.h"
#include "services/speech/pos_speech.h"
#include "widgets/pos_toast_host.h"

PosVoiceSearchState::PosVoiceSearchState(QObject *parent)
    : QObject(parent)
    , m_speech(&PosSpeech::instance())
{
}

PosVoiceSearchState::~PosVoiceSearchState()
{
    dispose();
}

QObject *PosVoiceSearchState::controllerObject() const
{
    return m_controller;
}

void PosVoiceSearchState::setControllerObject(QObject *controller)
{
    // An object of another type casts to null, which clears the controller just as passing null
    // does.
    auto *typed = qobject_cast<PosController *>(controller);
    if (m_controller == typed)
        return;
    m_controller = typed;
    emit changed();
}

void PosVoiceSearchState::setItemNames(const QStringList &names)
{
    if (m_names == names)
        return;
    m_names = names;
    emit changed();
}

QStringList PosVoiceSearchState::itemNames() const
{
    // Without given names and without a controller this returns the empty list, which
    // toggleSession() treats as a menu that is not loaded.
    if (!m_names.isEmpty() || !m_controller)
        return m_names;
    QStringList names;
    for (const MenuItem &item : m_controller->flatItems()) {
        names.append(item.name);
        for (const MenuTranslations::Text &t : item.translations.texts()) {
            // Only "name" texts count, and blank ones are dropped. An item "Tea" with the name
            // text " Thé " adds "Tea" and then "Thé".
            const QString translated = t.field == u"name" ? t.text.trimmed() : QString();
            if (!translated.isEmpty())
                names.append(translated);
        }
    }
    return names;
}

QString PosVoiceSearchState::tooltip() const
{
    return m_listening ? QStringLiteral("Stop voice search") : QStringLiteral("Search items by voice");
}

void PosVoiceSearchState::setListening(bool listening, const QString &transcript)
{
    if (m_disposed)
        return;
    // Both fields are set before either signal, so a listener reading the properties sees the new
    // pair.
    m_transcript = transcript;
    m_listening = listening;
    emit changed();
    emit listeningChanged(listening, transcript);
}

void PosVoiceSearchState::showError(const QString &message)
{
    if (m_disposed)
        return;
    // Goes idle but keeps the last transcript.
    setListening(false, m_transcript);
    showPosErrorSnackBar(message);
}

void PosVoiceSearchState::toggle()
{
    // The lambda has no captures on purpose: its closure is gone after this statement, while a
    // parameter is copied into the coroutine frame and survives the waits.
    [](QPointer<PosVoiceSearchState> self) -> QCoro::Task<void> {
        try {
            if (self)
                co_await self->toggleAsync();
        } catch (...) {
            // toggleAsync keeps its own failures; this only guards the entry.
            qWarning().noquote() << "[VOICE] tap failed:" << posUserFacingError(std::current_exception());
        }
    }(this);
}

void PosVoiceSearchState::stop()
{
    [](QPointer<PosVoiceSearchState> self) -> QCoro::Task<void> {
        try {
            // Does not look at m_busy, so listening can be ended while a tap is still being
            // handled.
            if (self)
                co_await self->stopAsync();
        } catch (...) {
            qWarning().noquote() << "[VOICE] stop failed:" << posUserFacingError(std::current_exception());
            if (self && self->isMounted())
                showPosErrorSnackBar(std::current_exception());
        }
    }(this);
}

QCoro::Task<void> PosVoiceSearchState::toggleAsync()
{
    if (m_busy)
        co_return;
    m_busy = true;
    emit changed();
    QPointer<PosVoiceSearchState> self(this);
    std::exception_ptr failure;
    try {
        co_await toggleSession();
    } catch (...) {
        // The failure is kept until m_busy is cleared below, so the button is usable again by the
        // time the error shows.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
    if (failure && self->isMounted())
        self->showError(posUserFacingError(failure));
}

QCoro::Task<void> PosVoiceSearchState::toggleSession()
{
    if (m_listening) {
        co_await stopAsync();
        co_return;
    }
    // The listening look comes before the checks and the recogniser start, so the tap is answered
    // at once; each early exit below resets it through showError().
    setListening(true, QString());
    const QStringList names = itemNames();
    if (names.isEmpty()) {
        showError(QStringLiteral("Load the menu before using voice search."));
        co_return;
    }
    if (!m_speech) {
        showError(QStringLiteral("Voice search is unavailable. Check microphone permission and speech recognition "
                                 "settings on this device."));
        co_return;
    }
    QPointer<PosVoiceSearchState> self(this);
    // The callbacks may run after this object is destroyed, so they capture a QPointer and not
    // this.
    PosSpeech::ErrorCallback onError = [self](const QString &error) {
        if (self)
            self->showError(voiceSearchErrorMessage(error));
    };
    PosSpeech::StatusCallback onStatus = [self](bool listening) {
        if (self && self->isMounted())
            self->setListening(listening, self->m_transcript);
    };
    PosSpeech::ResultCallback onResult = [self](const QString &words, bool isFinal) {
        if (self && self->isMounted())
            self->onResult(words, isFinal);
    };
    const QStringList vocabulary = menuVoiceVocabulary(names);
    const bool started = co_await m_speech->listen(listenFor, std::move(onError), std::move(onStatus),
                                                   std::move(onResult), pauseFor, vocabulary);
    // If the error callback has already run, showError() has cleared m_listening and this second
    // message is skipped.
    if (!started && self && self->isMounted() && self->m_listening)
        self->showError(QStringLiteral("Voice search is unavailable. Check microphone permission and speech "
                                       "recognition settings on this device."));
}

void PosVoiceSearchState::onResult(const QString &words, bool isFinal)
{
    const std::optional<QString> match = matchMenuVoice(words, itemNames());
    if (!match) {
        // Partial results without a match are ignored while the speaker goes on; only a final one
        // is answered with a toast.
        if (isFinal)
            showPosSnackBar(QStringLiteral("No matching menu item heard. Say the item name again."), noMatchToastMs);
        return;
    }
    // The host receives the search text before it hears that listening ended. A partial match only
    // updates the transcript and keeps listening on.
    if (isFinal)
        emit finalMatch(*match);
    setListening(!isFinal, *match);
    if (isFinal && m_speech)
        stopSpeech(m_speech);
}

void PosVoiceSearchState::stopSpeech(PosSpeech *speech)
{
    // Started and forgotten: the button has already gone idle.
    [](PosSpeech *speech) -> QCoro::Task<void> {
        try {
            co_await speech->stop();
        } catch (...) {
            qWarning().noquote() << "[VOICE] stop failed:" << posUserFacingError(std::current_exception());
        }
    }(speech);
}

QCoro::Task<void> PosVoiceSearchState::stopAsync()
{
    // Goes idle before waiting for the recogniser, so the button reacts at once and stays idle
    // even if stop() throws.
    setListening(false, m_transcript);
    if (m_speech)
        co_await m_speech->stop();
}

void PosVoiceSearchState::dispose()
{
    if (m_disposed)
        return;
    const bool wasListening = m_listening;
    // Set before the recogniser is stopped, so status or results it reports while stopping are
    // ignored. The early return above makes the destructor's call harmless after an explicit
    // dispose().
    m_disposed = true;
    if (wasListening && m_speech)
        stopSpeech(m_speech);
}
