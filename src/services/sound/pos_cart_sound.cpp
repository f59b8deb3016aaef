/*
 * Plays the register's short cues from WAV files rendered into the cache folder. Apart from the
 * preview, a cue loads the settings once, checks its switch and the minimum gap, then goes to
 * playTone(), which gets its file from extractTone() and tries several ways to play it until one
 * reports success. The setters change the value in memory and then save it, so a choice works at
 * once. Cues swallow their failures, so a missing sound does not disturb the caller; warmUp()
 * passes them on. Tone files, settings and time stamps are shared through the one instance.
 */
#include "services/sound/pos_cart_sound.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

#include "services/pos_preference_values.h"
#include "services/pos_storage.h"
#include "services/sound/pos_os_sound_player.h"
#include "services/sound/pos_sound_output.h"
#include "services/sound/pos_tone_wav.h"
#include "services/sound/qt_sound_output.h"
#include "utils/pos_errors.h"

namespace {

constexpr double clickVolume = 0.55;
constexpr double fallbackBeepVolume = 0.9;

// Tone keys end up in file names: a key that could leave the temporary
// folder or name another file is never used as one. Any other key is a
// tone, synthesized as the default alert when no catalogue lists it.
bool isSafeToneKey(const QString &key)
{
    if (key.isEmpty() || key.size() > 64)
        return false;
    // Plain ASCII ranges, since QChar::isLetter() would let accented letters through. Dots and
    // slashes fail too, so "../bell" is refused.
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
               || c == u'-';
    });
}

QString slotTone(const QString &key, const QString &fallback)
{
    return isSafeToneKey(key) ? key : fallback;
}

// Every catalogue key once: the alert tones, then the click tones not among them.
QStringList renderOrder()
{
    QStringList keys;
    for (const auto &tone : PosCartSound::alertTones())
        keys.append(tone.key);
    // Of the five click tones, accept and bell are already listed, so seven alert tones and three
    // more give ten keys.
    for (const auto &tone : PosCartSound::clickTones()) {
        if (!keys.contains(tone.key))
            keys.append(tone.key);
    }
    return keys;
}

bool readFlag(const QString &key, bool fallback)
{
    return PosStorage::openPreferences()->value(key, fallback).toBool();
}

void writePreference(const QString &key, const QString &value)
{
    // A failed save is logged and not passed on; the setters have already put the new value in
    // memory.
    try {
        pos_preferences::write(key, value);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Sound setting not saved:" << error.what();
    }
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A failing cue would otherwise repeat its message on every tap.
void warnOnce(const QString &message)
{
    static QSet<QString> reported;
    if (reported.contains(message))
        return;
    reported.insert(message);
    qWarning().noquote() << "Sound cue failed:" << message;
}

} // namespace

const QList<PosCartSound::ToneChoice> &PosCartSound::alertTones()
{
    static const QList<ToneChoice> tones{
        {QStringLiteral("new_order"), QStringLiteral("Kitchen Bell (Default)")},
        {QStringLiteral("modern_chime"), QStringLiteral("Modern Studio Chime")},
        {QStringLiteral("marimba"), QStringLiteral("Warm Marimba")},
        {QStringLiteral("success_ping"), QStringLiteral("Success Ping")},
        {QStringLiteral("bell"), QStringLiteral("Classic Reception Bell")},
        {QStringLiteral("ready"), QStringLiteral("Pickup Arpeggio")},
        {QStringLiteral("accept"), QStringLiteral("Short Beep")},
    };
    return tones;
}

const QList<PosCartSound::ToneChoice> &PosCartSound::clickTones()
{
    static const QList<ToneChoice> tones{
        {QStringLiteral("pos-beep"), QStringLiteral("Crisp Click (Default)")},
        {QStringLiteral("soft_tap"), QStringLiteral("Soft Bubble Pop")},
        {QStringLiteral("haptic_tick"), QStringLiteral("Haptic Micro-Tick")},
        {QStringLiteral("accept"), QStringLiteral("Confirm Pulse")},
        {QStringLiteral("bell"), QStringLiteral("Classic Ding")},
    };
    return tones;
}

PosCartSound::PosCartSound() : m_osPlayer(PosOsSoundPlayer::platformDefault()) {}

PosCartSound &PosCartSound::instance()
{
    // Never destroyed: the audio player must not outlive the application object.
    static PosCartSound *sound = new PosCartSound();
    return *sound;
}

QCoro::Task<void> PosCartSound::loadSettings()
{
    if (m_settingsLoaded)
        co_return;
    m_clickEnabled = readFlag(clickEnabledKey, true);
    m_orderAlertEnabled = readFlag(orderAlertEnabledKey, true);
    m_kitchenAlertEnabled = readFlag(kitchenAlertEnabledKey, false);
    m_clickTone = slotTone(pos_preferences::text(clickToneKey).value_or(defaultClickTone), defaultClickTone);
    m_orderTone = slotTone(pos_preferences::text(orderToneKey).value_or(defaultAlertTone), defaultAlertTone);
    m_kitchenTone = slotTone(pos_preferences::text(kitchenToneKey).value_or(defaultAlertTone), defaultAlertTone);
    // Set last, so a read that throws leaves the settings unloaded and the next cue tries again.
    m_settingsLoaded = true;
}

QCoro::Task<void> PosCartSound::warmUp()
{
    co_await loadSettings();
    // The platform mixes cue streams with other audio by default; getting
    // ready for cues comes down to having the one player.
    output();
    if (m_warmingUp)
        co_return;
    m_warmingUp = true;
    try {
        // Rendering ahead spares the first cue the synthesis and the file write; a tone whose file
        // is still there is not written again.
        for (const QString &key : renderOrder())
            extractTone(key);
    } catch (...) {
        m_warmingUp = false;
        throw;
    }
    m_warmingUp = false;
}

QCoro::Task<void> PosCartSound::playAddToCart()
{
    try {
        co_await loadSettings();
        if (!m_clickEnabled)
            co_return;
        const qint64 at = now();
        // A tap inside the gap is dropped without moving the stamp, so steady fast tapping still
        // clicks about once per gap instead of falling silent.
        if (m_lastClick && at - *m_lastClick < clickGapMs)
            co_return;
        m_lastClick = at;
        co_await playTone(m_clickTone, clickVolume);
    } catch (...) {
    }
}

QCoro::Task<void> PosCartSound::playNewOrderAlert()
{
    try {
        co_await loadSettings();
        // The switch is tested first: a disabled alert must not take a time stamp, because the
        // order, marketplace and kitchen alerts share one and it would silence another.
        if (!m_orderAlertEnabled || !throttleAlert())
            co_return;
        const bool played = co_await playTone(m_orderTone, 1.0);
        // False also covers the case where just a system sound was asked for, so the default click
        // tone gets its own try.
        if (!played)
            co_await playTone(defaultClickTone, fallbackBeepVolume);
    } catch (...) {
    }
}

QCoro::Task<void> PosCartSound::playMarketplaceOrderAlert()
{
    try {
        co_await loadSettings();
        if (!m_orderAlertEnabled || !throttleAlert())
            co_return;
        // The tone is fixed, so marketplace orders sound apart from others unless "ready" is also
        // the chosen order tone; that chosen tone is the fallback.
        const bool played = co_await playTone(QStringLiteral("ready"), 1.0);
        if (!played)
            co_await playTone(m_orderTone, 1.0);
    } catch (...) {
    }
}

QCoro::Task<void> PosCartSound::playKitchenNewOrder()
{
    try {
        co_await loadSettings();
        if (!m_kitchenAlertEnabled || !throttleAlert())
            co_return;
        co_await playTone(m_kitchenTone, 1.0);
    } catch (...) {
    }
}

QCoro::Task<void> PosCartSound::playPreview(QString toneKey)
{
    try {
        co_await loadSettings();
        // Neither switches nor gaps apply, so a tone can be heard while its cue is off; an unsafe
        // key previews the default alert.
        co_await playTone(slotTone(toneKey, defaultAlertTone), 1.0);
    } catch (...) {
    }
}

QCoro::Task<void> PosCartSound::setClickEnabled(bool enabled)
{
    m_clickEnabled = enabled;
    writePreference(clickEnabledKey, flagText(enabled));
    co_return;
}

QCoro::Task<void> PosCartSound::setOrderAlertEnabled(bool enabled)
{
    m_orderAlertEnabled = enabled;
    writePreference(orderAlertEnabledKey, flagText(enabled));
    co_return;
}

QCoro::Task<void> PosCartSound::setKitchenAlertEnabled(bool enabled)
{
    m_kitchenAlertEnabled = enabled;
    writePreference(kitchenAlertEnabledKey, flagText(enabled));
    co_return;
}

QCoro::Task<void> PosCartSound::setClickTone(QString toneKey)
{
    m_clickTone = slotTone(toneKey, defaultClickTone);
    // The checked key is saved, not the argument, so the stored choice matches what plays.
    writePreference(clickToneKey, m_clickTone);
    co_return;
}

QCoro::Task<void> PosCartSound::setOrderTone(QString toneKey)
{
    m_orderTone = slotTone(toneKey, defaultAlertTone);
    writePreference(orderToneKey, m_orderTone);
    co_return;
}

QCoro::Task<void> PosCartSound::setKitchenTone(QString toneKey)
{
    m_kitchenTone = slotTone(toneKey, defaultAlertTone);
    writePreference(kitchenToneKey, m_kitchenTone);
    co_return;
}

QByteArray PosCartSound::wavBytes(const QString &toneKey)
{
    for (const QString &folder : {QStringLiteral(":/assets/audio/"), QStringLiteral(":/audio/")}) {
        QFile asset(folder + toneKey + QStringLiteral(".wav"));
        if (asset.open(QIODevice::ReadOnly)) {
            // An empty asset counts as absent, and the search goes on to the next folder and then
            // to synthesis.
            const QByteArray bytes = asset.readAll();
            if (!bytes.isEmpty())
                return bytes;
        }
    }
    return pos_tone_wav::synthesizeWav(toneKey);
}

QCoro::Task<bool> PosCartSound::playTone(QString toneKey, double volume)
{
    // Local handles: a test may swap the players while this cue waits.
    const std::shared_ptr<PosSoundOutput> out = output();
    const std::shared_ptr<PosOsSoundPlayer> osPlayer = m_osPlayer;
    try {
        const QString path = extractTone(toneKey);
        // The OS player comes first and gets no volume, so the volume argument matters just for
        // the two steps after it.
        const bool byOs = co_await osPlayer->playSync(path);
        if (byOs)
            co_return true;
        const bool byFile = co_await out->playFile(path, volume);
        if (byFile)
            co_return true;
        const bool byBytes = co_await out->playBytes(wavBytes(toneKey), volume);
        if (byBytes)
            co_return true;
        // A system sound is no proof that the tone was heard, so the result stays false and the
        // caller may try another tone.
        out->playSystemSound(PosSoundOutput::SystemSound::Alert);
        co_return false;
    } catch (const std::exception &error) {
        warnOnce(QString::fromUtf8(error.what()));
    } catch (...) {
        warnOnce(QStringLiteral("unknown failure"));
    }
    // Reached after an exception, for instance from extractTone(). The system sound has its own
    // try block so that its failure cannot escape either.
    try {
        out->playSystemSound(PosSoundOutput::SystemSound::Click);
    } catch (...) {
    }
    co_return false;
}

bool PosCartSound::throttleAlert()
{
    const qint64 at = now();
    // Only accepted alerts set the stamp. If alertGapMs were 1000, alerts at 0, 600 and 1000 would
    // give play, drop, play, since a wait of exactly the gap is enough.
    if (m_lastAlert && at - *m_lastAlert < alertGapMs)
        return false;
    m_lastAlert = at;
    return true;
}

QString PosCartSound::extractTone(const QString &toneKey)
{
    if (!isSafeToneKey(toneKey))
        throw PosArgumentError(QStringLiteral("No such tone: %1").arg(toneKey));
    const auto known = m_toneFiles.constFind(toneKey);
    // A cache folder can be emptied while the program runs, so a remembered path counts only while
    // its file exists.
    if (known != m_toneFiles.cend() && QFileInfo::exists(*known))
        return *known;

    const QString folder = cacheFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw PosStateError(QStringLiteral("The sound cache folder cannot be created: %1").arg(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("pos_main_%1.wav").arg(toneKey));
    const QByteArray bytes = wavBytes(toneKey);
    // QSaveFile puts the file in place at commit(), so a failed or short write does not leave half
    // a tone under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PosStateError(QStringLiteral("The tone file %1 cannot be written: %2").arg(path, file.errorString()));
    m_toneFiles.insert(toneKey, path);
    return path;
}

QString PosCartSound::cacheFolder() const
{
    if (!m_cacheFolderOverride.isEmpty())
        return m_cacheFolderOverride;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

std::shared_ptr<PosSoundOutput> PosCartSound::output()
{
    if (!m_output)
        m_output = std::make_shared<QtSoundOutput>();
    return m_output;
}

qint64 PosCartSound::now() const
{
    if (m_clock)
        return m_clock();
    // Monotonic, so setting the system clock cannot stretch or skip a gap. It starts near 0, which
    // is why the stamps are optionals and 0 does not mean never.
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

void PosCartSound::resetForTesting()
{
    // Output, OS player, clock and cache folder set by the other test hooks stay in place.
    m_toneFiles.clear();
    m_clickEnabled = true;
    m_orderAlertEnabled = true;
    m_kitchenAlertEnabled = false;
    m_clickTone = defaultClickTone;
    m_orderTone = defaultAlertTone;
    m_kitchenTone = defaultAlertTone;
    m_settingsLoaded = false;
    m_warmingUp = false;
    m_lastClick.reset();
    m_lastAlert.reset();
}

void PosCartSound::setClockForTesting(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

void PosCartSound::setOutputForTesting(std::shared_ptr<PosSoundOutput> output)
{
    m_output = std::move(output);
}

void PosCartSound::setOsPlayerForTesting(std::shared_ptr<PosOsSoundPlayer> player)
{
    m_osPlayer = player ? std::move(player) : PosOsSoundPlayer::platformDefault();
}

void PosCartSound::setCacheFolderForTesting(QString folder)
{
    m_cacheFolderOverride = std::move(folder);
    // Remembered paths point into the old folder and would still be used while those files exist.
    m_toneFiles.clear();
}
