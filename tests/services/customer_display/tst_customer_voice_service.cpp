/*
 * Drives the voice service with a cue that notes the time it ran instead of making a sound, then
 * reads the announced signal, the waiting list and those times. The service is one instance for
 * the whole process, so a reset runs before and after each test, and the start also sets a fresh
 * preference store, a 60 ms gap and an open customer screen. Announcements happen after the call
 * returns, which is why they are polled, while the waiting list can be read at once.
 */
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <QCoroTimer>

#include "services/customer_display/customer_voice_service.h"
#include "services/pos_storage.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

// The announcer with a cue that only counts, so the queue and the spacing are
// what is observed.
class TestCustomerVoiceService : public QObject
{
    Q_OBJECT

    PreferenceSandbox sandbox;
    CustomerVoiceService &voice = CustomerVoiceService::instance();
    QList<qint64> cueTimes;
    QElapsedTimer clock;

private slots:
    void init()
    {
        QVERIFY(sandbox.renew());
        // The reset comes before the cue, the gap and the screen state are set, so that it cannot
        // undo them.
        voice.resetForTesting();
        cueTimes.clear();
        clock.start();
        voice.setCueForTesting([this]() -> QCoro::Task<void> {
            cueTimes << clock.elapsed();
            co_return;
        });
        voice.setCueGapForTesting(std::chrono::milliseconds(60));
        voice.setCustomerScreenActive(true);
    }

    void cleanup() { voice.resetForTesting(); }

    void tokensAreAnnouncedOnceInArrivalOrderAndSpacedByTheGap()
    {
        QSignalSpy announced(&voice, &CustomerVoiceService::tokenAnnounced);
        // Blanks around a token are trimmed, so this one is announced as "12".
        voice.announceReadyToken(QStringLiteral(" 12 "));
        voice.announceReadyToken(QStringLiteral("13"));
        voice.announceReadyToken(QStringLiteral("13")); // still waiting: queued once
        voice.announceReadyToken(QStringLiteral("14"));
        // A token of blanks alone is dropped, which leaves three announcements from five calls.
        voice.announceReadyToken(QStringLiteral("   "));
        QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 3, 5000);
        QTRY_VERIFY(!voice.speaking());
        QCOMPARE(announced.at(0).at(0).toString(), QStringLiteral("12"));
        QCOMPARE(announced.at(1).at(0).toString(), QStringLiteral("13"));
        QCOMPARE(announced.at(2).at(0).toString(), QStringLiteral("14"));
        QCOMPARE(cueTimes.size(), 3);
        // The cue returns at once, so the distance between two starts is the gap itself and may
        // not fall below 60 ms.
        QVERIFY(cueTimes[1] - cueTimes[0] >= 60);
        QVERIFY(cueTimes[2] - cueTimes[1] >= 60);

        // Once announced, the same token may come again.
        voice.announceReadyToken(QStringLiteral("12"));
        QTRY_COMPARE(announced.count(), 4);
    }

    void nothingIsKeptWhileTheBoardIsClosedOrTheSwitchIsOff()
    {
        voice.setCustomerScreenActive(false);
        voice.announceReadyToken(QStringLiteral("21"));
        QVERIFY(voice.waitingTokens().isEmpty());

        voice.setCustomerScreenActive(true);
        // With the short gap 23 and 24 could be played before they are looked at; two seconds keep
        // them waiting through the checks.
        voice.setCueGapForTesting(std::chrono::milliseconds(2000));
        voice.announceReadyToken(QStringLiteral("22")); // playing
        voice.announceReadyToken(QStringLiteral("23"));
        voice.announceReadyToken(QStringLiteral("24"));
        QCOMPARE(voice.waitingTokens(), QStringList({QStringLiteral("23"), QStringLiteral("24")}));
        posWait(voice.setEnabled(false));
        QVERIFY(voice.waitingTokens().isEmpty());
        voice.announceReadyToken(QStringLiteral("25"));
        QVERIFY(voice.waitingTokens().isEmpty());
        // Only 22 reached the cue: 21 and 25 were refused on arrival, and 23 and 24 were dropped
        // from the queue.
        QCOMPARE(cueTimes.size(), 1);

        // The switch is kept for the next run.
        QCOMPARE(PosStorage::openPreferences()->value(CustomerVoiceService::enabledKey).toBool(), false);
        // The reset turns the switch on in memory but leaves the stored value, so the false read
        // after loadSettings can only come from the preferences.
        voice.resetForTesting();
        QVERIFY(voice.announcementsEnabled());
        posWait(voice.loadSettings());
        QVERIFY(!voice.announcementsEnabled());
    }

    void closingTheBoardEmptiesTheQueueAndAnAbsentSwitchReadsOn()
    {
        voice.setCueGapForTesting(std::chrono::milliseconds(2000));
        voice.announceReadyToken(QStringLiteral("31"));
        voice.announceReadyToken(QStringLiteral("32"));
        voice.setCustomerScreenActive(false);
        QVERIFY(voice.waitingTokens().isEmpty());
        QVERIFY(!voice.speaking());

        // The sandbox was renewed in init and nothing has stored the switch since, so loading
        // finds no value and falls back to on.
        posWait(voice.loadSettings());
        QVERIFY(voice.announcementsEnabled());
    }

    // The lines are plain debug output, written without any logging rule.
    void theTestCuePlaysWhateverTheSwitches()
    {
        posWait(voice.setEnabled(false));
        voice.setCustomerScreenActive(false);
        // The expected line has to be registered before the call that writes it; Qt Test fails the
        // test if it never comes.
        QTest::ignoreMessage(QtDebugMsg, "[CustomerVoice] Test token 1");
        posWait(voice.testAnnouncement());
        QCOMPARE(cueTimes.size(), 1);

        posWait(voice.setEnabled(true));
        voice.setCustomerScreenActive(true);
        QTest::ignoreMessage(QtDebugMsg, "[CustomerVoice] Token 21");
        voice.announceReadyToken(QStringLiteral("21"));
        QTRY_COMPARE(cueTimes.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCustomerVoiceService)
#include "tst_customer_voice_service.moc"
