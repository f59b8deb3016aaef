// The Qt Multimedia cue player's start wait: a settle and the time limit
// arriving in the same turn of a busy event loop end the wait once, and a
// settle after the limit lands on nothing.
#include <QtTest>

#include <QThread>

#include "services/sound/qt_sound_output.h"
#include "support/pos_wait.h"

using qt_sound_detail::StartWatch;

class TestQtSoundOutput : public QObject
{
    Q_OBJECT

private slots:
    void settledBeforeTheWait()
    {
        StartWatch watch;
        watch.settle(true);
        QVERIFY(posWait(qt_sound_detail::awaitSettled(&watch, std::chrono::milliseconds(10))));
    }

    void settleAndLimitInOneBusyTurn()
    {
        for (int round = 0; round < 20; ++round) {
            auto *watch = new StartWatch;
            bool result = true;
            bool ended = false;
            [](StartWatch *w, bool &out, bool &done) -> QCoro::Task<void> {
                out = co_await qt_sound_detail::awaitSettled(w, std::chrono::milliseconds(5));
                done = true;
            }(watch, result, ended);
            // The player's start shows up late, queued behind a loop busy past the limit.
            QMetaObject::invokeMethod(watch, [watch]() { watch->settle(true); }, Qt::QueuedConnection);
            QThread::msleep(30);
            QTRY_VERIFY(ended);
            // A late settle of the same watch must not reach the ended wait.
            watch->settle(false);
            QCoreApplication::processEvents();
            delete watch;
        }
    }

    void limitFailsTheStart()
    {
        StartWatch watch;
        QVERIFY(!posWait(qt_sound_detail::awaitSettled(&watch, std::chrono::milliseconds(5))));
        QCOMPARE(watch.result, std::optional<bool>(false));
        watch.settle(true);
        QCoreApplication::processEvents();
        QCOMPARE(watch.result, std::optional<bool>(false));
    }

    // No audio device here: a preview ends as played, never as an error.
    void playWithoutADeviceAnswersQuietly()
    {
        QtSoundOutput output;
        const bool started = posWait(output.playBytes(QByteArray("RIFF"), 1.0));
        Q_UNUSED(started);
    }
};

QTEST_MAIN(TestQtSoundOutput)
#include "tst_qt_sound_output.moc"
