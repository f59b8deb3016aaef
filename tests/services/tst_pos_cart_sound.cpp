/*
 * Tests the tone synthesizer and the cart sound singleton: throttling, fallback between players
 * and tones, the file cache and the stored settings. Two fakes replace the OS player and the sound
 * output and write into one shared event list, so a test can compare the exact order of attempts
 * across both. Time is a plain number the tests move by hand. Because the singleton outlives each
 * test, init resets it and hands it new fakes, a new cache folder and clock zero before every test
 * and data row. Only the last test drives the real Qt output.
 */
#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

#include "services/pos_storage.h"
#include "services/sound/pos_cart_sound.h"
#include "services/sound/pos_os_sound_player.h"
#include "services/sound/pos_sound_output.h"
#include "services/sound/pos_tone_wav.h"
#include "services/sound/qt_sound_output.h"
#include "support/pos_wait.h"

namespace {

// Records every attempt as "<step> <what> <volume>" and answers as scripted.
struct RecordingOutput final : PosSoundOutput
{
    // Also receives the OS player's attempts, which is what makes the order between the two
    // players visible.
    QStringList events;
    // Tests replace this to make chosen steps fail; it is matched against the full event text,
    // volume included.
    std::function<bool(const QString &event)> plays = [](const QString &) { return true; };

    QCoro::Task<bool> playFile(QString path, double volume) override
    {
        // Only the file name is kept, since the folder is a temporary one that differs on each
        // run. A volume of 1.0 prints as "1" and 0.55 as "0.55", which the expected texts rely on.
        co_return record(QStringLiteral("file %1 %2").arg(QFileInfo(path).fileName()).arg(volume));
    }
    QCoro::Task<bool> playBytes(QByteArray wav, double volume) override
    {
        // The byte count stands in for the tone's name: 44 header bytes plus two per sample, so
        // tones of different length can be told apart.
        co_return record(QStringLiteral("bytes %1 %2").arg(wav.size()).arg(volume));
    }
    void playSystemSound(SystemSound sound) override
    {
        events.append(sound == SystemSound::Alert ? QStringLiteral("system alert") : QStringLiteral("system click"));
    }
    bool record(const QString &event)
    {
        // Recorded before the script is asked, so failed attempts appear in the list too.
        events.append(event);
        return plays(event);
    }
};

// Stands for the OS player: a scripted exit code, 0 meaning played.
struct ScriptedOsPlayer final : PosOsSoundPlayer
{
    QStringList played;
    // Fails by default, so playback moves on to the recording output unless a test sets 0.
    int exitCode = 1;
    // Must be set before the first playSync, which uses it without a check; init points it at the
    // current RecordingOutput.
    std::shared_ptr<RecordingOutput> log;

    QCoro::Task<bool> playSync(QString path) override
    {
        log->events.append(QStringLiteral("os %1").arg(QFileInfo(path).fileName()));
        co_return exitCode == 0;
    }
};

// Reads at a byte offset without a bounds check, so callers compare the size of the data first.
quint32 u32(const QByteArray &wav, int at)
{
    return qFromLittleEndian<quint32>(wav.constData() + at);
}
quint16 u16(const QByteArray &wav, int at)
{
    return qFromLittleEndian<quint16>(wav.constData() + at);
}
qint16 sample(const QByteArray &wav, int index)
{
    // Samples follow the 44-byte header as 16-bit values, so sample 1 starts at byte 46.
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

} // namespace

class TestPosCartSound : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<RecordingOutput> out;
    std::shared_ptr<ScriptedOsPlayer> os;
    // Milliseconds as the singleton sees them; the lambda set in init reads this member on each
    // call, so assigning it moves time at once.
    qint64 clock = 0;

    PosCartSound &sound() { return PosCartSound::instance(); }
    QString cache() const { return dir->filePath(QStringLiteral("cache")); }

private slots:
    void initTestCase()
    {
        // Keeps paths from QStandardPaths away from the user's real data and settings.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // Replacing the pointer deletes the previous test's folder along with its preferences and
        // cache.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Affects only QSettings objects created afterwards, so it comes before the singleton is
        // touched.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
        out = std::make_shared<RecordingOutput>();
        os = std::make_shared<ScriptedOsPlayer>();
        os->log = out;
        clock = 0;
        // Clears what the previous test left in the singleton, such as the last play times and the
        // loaded settings, before the new fakes go in.
        sound().resetForTesting();
        sound().setOutputForTesting(out);
        sound().setOsPlayerForTesting(os);
        sound().setCacheFolderForTesting(cache());
        sound().setClockForTesting([this] { return clock; });
    }

    void synthesizedWav_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("length");
        // 0.45 s lies halfway between 9922 and 9923 samples and rounds up.
        QTest::newRow("new_order") << "new_order" << 9923 << 0.45;
        QTest::newRow("bell") << "bell" << 11025 << 0.5;
        // Sample counts are the length times 22050: 0.07 s gives 1543.5, which rounds up to 1544.
        QTest::newRow("pos-beep") << "pos-beep" << 1544 << 0.07;
        QTest::newRow("haptic_tick") << "haptic_tick" << 882 << 0.04;
        QTest::newRow("unknown key") << "no_such_tone" << 9923 << 0.45;
    }

    void synthesizedWav()
    {
        QFETCH(QString, key);
        QFETCH(int, samples);
        QFETCH(double, length);
        const QByteArray wav = pos_tone_wav::synthesizeWav(key);
        // Two bytes per mono sample: 9923 samples give 19846 data bytes and a file of 19890.
        const quint32 dataLength = 2 * samples;
        QCOMPARE(wav.size(), 44 + int(dataLength));
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes: 19846 + 36 = 19882, which is 19890 - 8.
        QCOMPARE(u32(wav, 4), dataLength + 36);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u32(wav, 16), 16u);
        // Format 1 is uncompressed PCM, followed by one channel. The byte rate below must agree
        // with these fields: 22050 samples times 2 bytes is 44100.
        QCOMPARE(u16(wav, 20), 1);
        QCOMPARE(u16(wav, 22), 1);
        QCOMPARE(u32(wav, 24), 22050u);
        QCOMPARE(u32(wav, 28), 44100u);
        QCOMPARE(u16(wav, 32), 2);
        QCOMPARE(u16(wav, 34), 16);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(u32(wav, 40), dataLength);

        // A tone that began or ended away from zero would be heard with a click, so both ends are
        // checked.
        QCOMPARE(sample(wav, 0), qint16(0));
        int peak = 0;
        for (int i = 0; i < samples; ++i) {
            const double t = double(i) / 22050;
            peak = std::max(peak, std::abs(int(sample(wav, i))));
            // Inside the last 60 ms the level cannot exceed the falling release.
            if (length - t <= 0.06) {
                // The release falls in a straight line from 0.72 of full scale to zero. With 30 ms
                // left the bound is 0.5 * 0.72 * 32767, about 11796, plus 1 for rounding.
                const double ceiling = (length - t) / 0.06 * 0.72 * 32767 + 1;
                QVERIFY2(std::abs(sample(wav, i)) <= ceiling, qPrintable(QString::number(i)));
            }
        }
        // Silence would satisfy the ceilings, so the tone must also reach a minimum level.
        QVERIFY(peak > 3000);
        QVERIFY(peak <= int(0.72 * 32767) + 1);
        // When the count was rounded up, the last sample lies half a step before the end, where
        // the release allows about 8.9 plus the rounding 1.
        QVERIFY(std::abs(sample(wav, samples - 1)) <= 10);

        if (key == u"no_such_tone")
            QCOMPARE(wav, pos_tone_wav::synthesizeWav(QStringLiteral("new_order")));
    }

    void clickKeepsAnEightyMillisecondGap()
    {
        // Each gap counts from the last click that played: 0 plays, 79 is refused, 80 plays and
        // 159 is refused, being 79 after it. The refused click at 79 does not restart the gap.
        // Every played click leaves two events because the OS player fails first.
        posWait(sound().playAddToCart());
        clock = 79;
        posWait(sound().playAddToCart());
        clock = 80;
        posWait(sound().playAddToCart());
        clock = 159;
        posWait(sound().playAddToCart());
        QCOMPARE(out->events, QStringList({QStringLiteral("os pos_main_pos-beep.wav"),
                                           QStringLiteral("file pos_main_pos-beep.wav 0.55"),
                                           QStringLiteral("os pos_main_pos-beep.wav"),
                                           QStringLiteral("file pos_main_pos-beep.wav 0.55")}));
    }

    void alertsShareOneThrottle()
    {
        // Kitchen alerts are off by default, so the test has to switch them on.
        posWait(sound().setKitchenAlertEnabled(true));
        // The shared gap is 1200 ms from the last alert played, whichever kind it was. 5000 plays,
        // 6000 and 6199 are refused, 6200 plays, 7000 is refused at 800, and 7400 plays at exactly
        // 1200.
        clock = 5000;
        posWait(sound().playKitchenNewOrder());
        clock = 6000;
        posWait(sound().playNewOrderAlert());
        clock = 6199;
        posWait(sound().playMarketplaceOrderAlert());
        clock = 6200;
        posWait(sound().playNewOrderAlert());
        clock = 7000;
        posWait(sound().playKitchenNewOrder());
        clock = 7400;
        posWait(sound().playMarketplaceOrderAlert());
        QCOMPARE(out->events.filter(QStringLiteral("file")),
                 QStringList({QStringLiteral("file pos_main_new_order.wav 1"),
                              QStringLiteral("file pos_main_new_order.wav 1"),
                              QStringLiteral("file pos_main_ready.wav 1")}));
    }

    void orderAlertSwitchSilencesWithoutTouchingTheThrottle()
    {
        posWait(sound().setKitchenAlertEnabled(true));
        posWait(sound().setOrderAlertEnabled(false));
        posWait(sound().playKitchenNewOrder());
        // Past the 1200 ms gap, so the silence that follows comes from the switch and not from the
        // throttle. The switch covers order and marketplace alerts but leaves the kitchen alert
        // alone.
        clock = 1300;
        posWait(sound().playNewOrderAlert());
        posWait(sound().playMarketplaceOrderAlert());
        QCOMPARE(out->events.filter(QStringLiteral("file")).size(), 1);
        // A refused alert did not move the last alert time.
        posWait(sound().playKitchenNewOrder());
        QCOMPARE(out->events.filter(QStringLiteral("file")).size(), 2);
    }

    void alertFallbackTones_data()
    {
        QTest::addColumn<bool>("marketplace");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("marketplace plays ready")
            << true << QString() << QStringList{QStringLiteral("file pos_main_ready.wav 1")};
        // A tone is tried as file, then as bytes, then replaced by the system alert. That still
        // counts as a failure, so the next tone follows: ready gives way to the chosen order tone,
        // and an order tone to the beep at 0.9.
        QTest::newRow("marketplace falls back to the order tone")
            << true << QStringLiteral("ready")
            << QStringList{QStringLiteral("file pos_main_ready.wav 1"), QStringLiteral("bytes 21212 1"),
                           QStringLiteral("system alert"), QStringLiteral("file pos_main_marimba.wav 1")};
        QTest::newRow("order alert falls back to the beep")
            << false << QStringLiteral("marimba")
            << QStringList{QStringLiteral("file pos_main_marimba.wav 1"), QStringLiteral("bytes 16802 1"),
                           QStringLiteral("system alert"), QStringLiteral("file pos_main_pos-beep.wav 0.9")};
    }

    void alertFallbackTones()
    {
        QFETCH(bool, marketplace);
        QFETCH(QString, failing);
        QFETCH(QStringList, files);
        posWait(sound().setOrderTone(QStringLiteral("marimba")));
        const QByteArray failingBytes = QByteArray::number(failing.isEmpty() ? -1 : pos_tone_wav::synthesizeWav(failing).size());
        // Fails a tone both as a file, by name, and as bytes, by size; the spaces around the
        // number make it match a whole field. The lambda refers to locals of this function, so it
        // must not be called after the test returns.
        out->plays = [&](const QString &event) {
            return failing.isEmpty()
                || !(event.contains(QStringLiteral("pos_main_") + failing) || event.contains(" " + failingBytes + " "));
        };
        posWait(marketplace ? sound().playMarketplaceOrderAlert() : sound().playNewOrderAlert());
        QStringList seen = out->events;
        // The OS player fails before each file attempt here; its place in the order is covered by
        // playbackFallsThroughEveryPlayer.
        seen.removeIf([](const QString &event) { return event.startsWith(u"os "); });
        QCOMPARE(seen, files);
    }

    void playbackFallsThroughEveryPlayer_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("events");
        const QString osStep = QStringLiteral("os pos_main_soft_tap.wav");
        const QString fileStep = QStringLiteral("file pos_main_soft_tap.wav 0.55");
        const QString bytesStep = QStringLiteral("bytes 2250 0.55");
        // Each row fails one more step than the row before, and playback must stop at the first
        // step that succeeds.
        QTest::newRow("os player plays") << 0 << QStringList() << QStringList{osStep};
        QTest::newRow("os player fails, file at the volume") << 1 << QStringList() << QStringList{osStep, fileStep};
        QTest::newRow("file fails, bytes") << 1 << QStringList{fileStep} << QStringList{osStep, fileStep, bytesStep};
        QTest::newRow("everything fails")
            << 1 << QStringList{fileStep, bytesStep}
            << QStringList{osStep, fileStep, bytesStep, QStringLiteral("system alert")};
    }

    void playbackFallsThroughEveryPlayer()
    {
        QFETCH(int, exitCode);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, events);
        // Pins the size spelled out in bytesStep, 44 + 2 * 1103, so a changed tone length shows up
        // here and not as a puzzling event mismatch.
        QCOMPARE(pos_tone_wav::synthesizeWav(QStringLiteral("soft_tap")).size(), 2250);
        os->exitCode = exitCode;
        out->plays = [&](const QString &event) { return !failing.contains(event); };
        posWait(sound().setClickTone(QStringLiteral("soft_tap")));
        posWait(sound().playAddToCart());
        // Comparing the whole list also shows that choosing a tone makes no sound by itself.
        QCOMPARE(out->events, events);
    }

    void platformOsPlayerIsUnavailable()
    {
        QVERIFY(!posWait(PosOsSoundPlayer::platformDefault()->playSync(QStringLiteral("/nonexistent.wav"))));
    }

    void unwritableCacheAnswersWithTheSystemClick()
    {
        // A plain file where a folder is needed makes creating the cache fail whatever the user's
        // rights are.
        QFile blocker(dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        sound().setCacheFolderForTesting(dir->filePath(QStringLiteral("blocker/cache")));

        // The first tone answers false, so the alert retries with its beep.
        posWait(sound().playNewOrderAlert());
        QCOMPARE(out->events, QStringList({QStringLiteral("system click"), QStringLiteral("system click")}));
        // Warming up reports the failure to its caller, whereas playing answered it with a click.
        QVERIFY(!posWait(errorOf(sound().warmUp())).isEmpty());
    }

    void warmUpRendersEveryCatalogueToneAtomically()
    {
        posWait(sound().warmUp());
        const QStringList expected{
            "pos_main_accept.wav",   "pos_main_bell.wav",     "pos_main_haptic_tick.wav", "pos_main_marimba.wav",
            "pos_main_modern_chime.wav", "pos_main_new_order.wav", "pos_main_pos-beep.wav", "pos_main_ready.wav",
            "pos_main_soft_tap.wav", "pos_main_success_ping.wav"};
        // The list must match exactly, so a partly written file left under another visible name
        // would fail here.
        QCOMPARE(QDir(cache()).entryList(QDir::Files, QDir::Name), expected);
        QFile newOrder(QDir(cache()).filePath(QStringLiteral("pos_main_new_order.wav")));
        QVERIFY(newOrder.open(QIODevice::ReadOnly));
        QCOMPARE(newOrder.size(), 19890);
        QCOMPARE(newOrder.readAll(), pos_tone_wav::synthesizeWav(QStringLiteral("new_order")));
        newOrder.close();

        // A vanished file is rendered again before it plays.
        QVERIFY(newOrder.remove());
        // The cache was complete a moment ago, so this passes only if playing looks at the disk
        // again and does not trust the earlier warm-up.
        posWait(sound().playPreview(QStringLiteral("new_order")));
        QVERIFY(QFile::exists(newOrder.fileName()));
        QCOMPARE(out->events.last(), QStringLiteral("file pos_main_new_order.wav 1"));
    }

    void settingsComeFromPreferences()
    {
        posWait(sound().loadSettings());
        // With nothing stored, clicks and order alerts are on and kitchen alerts are off.
        QCOMPARE(sound().clickEnabled(), true);
        QCOMPARE(sound().orderAlertEnabled(), true);
        QCOMPARE(sound().kitchenAlertEnabled(), false);
        QCOMPARE(sound().clickTone(), QStringLiteral("pos-beep"));
        QCOMPARE(sound().orderTone(), QStringLiteral("new_order"));
        QCOMPARE(sound().kitchenTone(), QStringLiteral("new_order"));

        posWait(sound().setClickEnabled(false));
        posWait(sound().setOrderAlertEnabled(false));
        posWait(sound().setKitchenAlertEnabled(true));
        posWait(sound().setClickTone(QStringLiteral("haptic_tick")));
        posWait(sound().setOrderTone(QStringLiteral("bell")));
        posWait(sound().setKitchenTone(QStringLiteral("ready")));
        {
            // Reading through a separate preferences object shows that each setter has stored its
            // value by the time its task ends.
            const auto prefs = PosStorage::openPreferences();
            QCOMPARE(prefs->value(PosCartSound::clickEnabledKey).toString(), QStringLiteral("false"));
            QCOMPARE(prefs->value(PosCartSound::orderAlertEnabledKey).toString(), QStringLiteral("false"));
            QCOMPARE(prefs->value(PosCartSound::kitchenAlertEnabledKey).toString(), QStringLiteral("true"));
            QCOMPARE(prefs->value(PosCartSound::clickToneKey).toString(), QStringLiteral("haptic_tick"));
            QCOMPARE(prefs->value(PosCartSound::orderToneKey).toString(), QStringLiteral("bell"));
            QCOMPARE(prefs->value(PosCartSound::kitchenToneKey).toString(), QStringLiteral("ready"));
        }

        // A new run reads them back. A tone outside its catalogue stays; only
        // a key that could not be a file name reads as the slot's default.
        {
            const auto prefs = PosStorage::openPreferences();
            prefs->setValue(PosCartSound::clickToneKey, QStringLiteral("new_order"));
            prefs->setValue(PosCartSound::orderToneKey, QStringLiteral("../../evil"));
        }
        // Drops the loaded settings so that the next load must take them from the preferences. The
        // output and cache folder from init stay in use, as the preview below shows.
        sound().resetForTesting();
        posWait(sound().loadSettings());
        QCOMPARE(sound().clickEnabled(), false);
        QCOMPARE(sound().orderAlertEnabled(), false);
        QCOMPARE(sound().kitchenAlertEnabled(), true);
        QCOMPARE(sound().clickTone(), QStringLiteral("new_order"));
        QCOMPARE(sound().orderTone(), QStringLiteral("new_order"));
        QCOMPARE(sound().kitchenTone(), QStringLiteral("ready"));

        posWait(sound().playPreview(QStringLiteral("../../evil")));
        QCOMPARE(out->events.last(), QStringLiteral("file pos_main_new_order.wav 1"));
        // The only file in the cache is the preview's, so the bad key named no file there, and
        // loading or choosing tones renders nothing.
        QCOMPARE(QDir(cache()).entryList(QDir::Files), QStringList{QStringLiteral("pos_main_new_order.wav")});

        // A tone no catalogue lists sounds as the default alert under its own file.
        posWait(sound().setKitchenTone(QStringLiteral("house_gong")));
        QCOMPARE(PosStorage::openPreferences()->value(PosCartSound::kitchenToneKey).toString(),
                 QStringLiteral("house_gong"));
        // The clock has not moved since the preview, so this also shows that a preview does not
        // start the alert gap.
        posWait(sound().playKitchenNewOrder());
        QCOMPARE(out->events.last(), QStringLiteral("file pos_main_house_gong.wav 1"));
        QFile gong(QDir(cache()).filePath(QStringLiteral("pos_main_house_gong.wav")));
        QVERIFY(gong.open(QIODevice::ReadOnly));
        QCOMPARE(gong.readAll(), pos_tone_wav::synthesizeWav(QStringLiteral("new_order")));
    }

    // The real player: on a machine without an audio output it answers false
    // and says so once.
    void qtOutputWithoutAudioDevice()
    {
        if (!QMediaDevices::audioOutputs().isEmpty())
            QSKIP("This machine has an audio output");
        QtSoundOutput output;
        // Has to be registered before the call that warns; the test fails if the message never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "This machine has no audio output; sound cues stay silent.");
        const QByteArray wav = pos_tone_wav::synthesizeWav(QStringLiteral("accept"));
        QVERIFY(!posWait(output.playBytes(wav, 1.0)));
        // From here on a second warning about the audio output fails the test, which is how "once"
        // is checked for both calls below.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("audio output")));
        QVERIFY(!posWait(output.playFile(QStringLiteral("/nonexistent.wav"), 0.5)));
        output.playSystemSound(PosSoundOutput::SystemSound::Alert);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPosCartSound)
#include "tst_pos_cart_sound.moc"
