/*
 * Lists, uploads, deletes and plays media on a scripted DQR-222 that keeps its own images and
 * sounds, and checks the stored bytes, the order of commands and the failure messages. The media
 * object works through the driver, and the driver through the display's port, so init() builds
 * them in that order and cleanup() removes them in reverse. The driver's media flag is shared
 * between the two: several tests check that it is off again after success and after failure.
 * Slides normally rotate again once an operation is over.
 */
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtTest>

#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/dqr222_media_operations.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/pty_display.h"
#include "utils/pos_errors.h"

namespace {

// A 320 x 480 JPEG padded after its end to exactly `size` bytes.
QByteArray slide(qsizetype size, int width = 320, int height = 480)
{
    // The image is encoded first and then filled up with zero bytes after its end, so the header
    // stays readable and the file has the wanted length.
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The low quality keeps the encoded image small. If it came out larger than the wanted size it
    // would not be cut, and the exact sizes used by the tests would be wrong.
    image.save(&buffer, "JPG", 10);
    if (bytes.size() < size)
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// The tag is followed by filler, enough to be recognised as an MP3. For 100 bytes that is 3 + 97;
// the size must be at least 3.
QByteArray mp3(qsizetype size)
{
    QByteArray bytes("ID3");
    bytes.append(QByteArray(size - 3, 'a'));
    return bytes;
}

// Runs the task to its end, drops its result and returns the message of a PosError. The marker
// text for success makes an unexpected success show up as a readable difference. Other exceptions
// pass through and fail the test.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        posWait(std::move(task));
    } catch (const PosError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// Counts the work folders now present. A test compares the count before and after an upload to see
// that nothing is left behind.
int mediaFolders()
{
    return int(QDir(QDir::tempPath()).entryList({QStringLiteral("kovra_dqr_media_*")}, QDir::Dirs).size());
}

} // namespace

// The media operations against a DQR-222 on a pseudo-terminal acting as a
// media device; the pauses run at a fiftieth.
class TestDqr222MediaOperations : public QObject
{
    Q_OBJECT

    PreferenceSandbox sandbox;
    // These three are declared in the order they depend on each other, so destruction in reverse
    // order is also right when cleanup() has not run.
    std::unique_ptr<ScriptedDqr222> display;
    std::unique_ptr<Dqr222Driver> driver;
    std::unique_ptr<Dqr222MediaOperations> media;
    // Kept as a member so that a test can change one limit and build the media object again with
    // it.
    Dqr222MediaTiming timing;

    QStringList textsSince(int index) const { return display->texts().mid(index); }

    // Media work folders live under the temporary folder; a folder of this
    // program's own keeps other programs' uploads out of the count.
    QTemporaryDir ownTemp;

private slots:
    void initTestCase()
    {
        // Has to happen before any test uploads, because QDir::tempPath() takes its value from
        // TMPDIR on Unix. The comparison proves that the change took effect; canonical paths are
        // used since the temporary folder may be reached through a link.
        QVERIFY(ownTemp.isValid());
        qputenv("TMPDIR", ownTemp.path().toLocal8Bit());
        QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(ownTemp.path()).canonicalPath());
    }

    void init()
    {
        QVERIFY(sandbox.renew());
        CustomerVoiceService::instance().resetForTesting();
        display = std::make_unique<ScriptedDqr222>();
        QVERIFY(display->isValid());
        Dqr222DriverOptions options;
        // The driver keeps its own scale of a twentieth; the fiftieth set further down applies to
        // the media pauses.
        options.serial = Dqr222SerialTiming().scaled(0.05);
        options.timeScale = 0.05;
        options.discover = [this]() -> std::optional<QString> { return display->port(); };
        driver = std::make_unique<Dqr222Driver>(options);
        timing = Dqr222MediaTiming().scaled(0.02);
        // Set after the scaling, so the wait for an acknowledgement is a real 400 ms and does not
        // shrink with the pauses.
        timing.ackLimit = std::chrono::milliseconds(400);
        media = std::make_unique<Dqr222MediaOperations>(*driver, timing);
    }

    void cleanup()
    {
        // The media object was given a reference to the driver, so it must be gone before the
        // driver is.
        media.reset();
        driver.reset();
        display.reset();
        CustomerVoiceService::instance().resetForTesting();
    }

    void listingReadsPastBootNoiseAndRestoresTheSlides()
    {
        // The names are chosen so that sorting as text would put 10 before 2; the listing must
        // come back in number order.
        display->images = {{"10.jpeg", QByteArray(10, 'x')}, {"2.jpeg", QByteArray(2, 'x')}};
        display->sounds = {{"welcome.mp3", QByteArray(7, 'x')}};
        display->infoNoise = "ESP32 Chip boot\r\nRotation mode started.\r\n";
        driver->setMediaBusy(true); // left over from a failed operation elsewhere
        const auto slides = posWait(media->getDqr222AdvertisementImages());
        // The extra parentheses keep the commas in the braces from being read as further macro
        // arguments.
        QCOMPARE(slides, (QList<Dqr222AdvertisementImage>{{"2.jpeg", 2}, {"10.jpeg", 10}}));
        QVERIFY(!driver->mediaBusy());
        // The slides are restored after the listing has been handed back, so the last two commands
        // are polled and not compared at once.
        QTRY_COMPARE(display->texts().mid(display->texts().size() - 2), (QStringList{"settimer**5", "startrotation"}));
        QTRY_COMPARE(driver->readyPort().value_or(QString()), display->port());

        // Sounds are listed with a command of their own, fileinfomp3, which the check below looks
        // for.
        const auto sounds = posWait(media->getDqr222AdvertisementImages(Dqr222MediaKind::audio));
        QCOMPARE(sounds, (QList<Dqr222AdvertisementImage>{{"welcome.mp3", 7}}));
        QVERIFY(display->texts().contains(QStringLiteral("fileinfomp3")));
    }

    void aSlideIsUploadedInAcknowledgedChunks()
    {
        const int folders = mediaFolders();
        // 4000 bytes make four chunks: three of 1024 are 3072, and the last holds 928.
        const QByteArray bytes = slide(4000);
        const auto added = posWait(media->uploadDqr222AdvertisementImage(bytes, QStringLiteral("4.jpeg")));
        // No earlier size is reported, because the first listing did not contain 4.jpeg.
        QCOMPARE(added, (Dqr222AdvertisementUploadResult{"4.jpeg", std::nullopt}));
        QCOMPARE(display->images.value(QStringLiteral("4.jpeg")), bytes);
        QCOMPARE(display->chunksReceived(), 4);
        // The file is listed before and after the transfer: the first listing gives the old size,
        // the second proves what was stored. The chunks themselves do not appear among the texts.
        QCOMPARE(display->texts().mid(0, 4),
                 (QStringList{"stoprotation", "fileinfo", "sending**4.jpeg**4000**1024", "fileinfo"}));
        QTRY_COMPARE(display->texts().mid(display->texts().size() - 2), (QStringList{"settimer**5", "startrotation"}));
        QVERIFY(!driver->mediaBusy());
        QCOMPARE(mediaFolders(), folders);

        // The same name again replaces it and tells the old size.
        const auto replaced = posWait(media->uploadDqr222AdvertisementImage(slide(5000), QStringLiteral("4.jpeg")));
        // The fallback of -1 makes a missing size fail the comparison instead of reading an empty
        // value.
        QCOMPARE(replaced.previousSize.value_or(-1), 4000);

        const QByteArray sound = mp3(1500);
        const auto slot = posWait(media->uploadDqr222AdvertisementImage(sound, QStringLiteral("success.mp3"),
                                                                       Dqr222MediaKind::audio));
        QVERIFY(!slot.previousSize);
        QCOMPARE(display->sounds.value(QStringLiteral("success.mp3")), sound);
    }

    void chunkAcknowledgements_data()
    {
        QTest::addColumn<QByteArray>("ack");
        QTest::addColumn<bool>("accepted");
        // An acknowledgement is a line that is exactly "ok" in lower case. The next row shows that
        // another line may come before it and that its line ending may be missing, while capitals
        // or a full stop are not accepted.
        QTest::newRow("ok CRLF") << QByteArray("ok\r\n") << true;
        QTest::newRow("ok unended") << QByteArray("saved\nok") << true;
        QTest::newRow("OK") << QByteArray("OK\r\n") << false;
        QTest::newRow("ok.") << QByteArray("ok.\r\n") << false;
    }

    void chunkAcknowledgements()
    {
        QFETCH(QByteArray, ack);
        QFETCH(bool, accepted);
        // Gives the same answer whatever the chunk number, so a wrong one already stops the upload
        // at the first chunk.
        display->chunkAck = [ack](int) { return ack; };
        const QString failure = failureOf(media->uploadDqr222AdvertisementImage(slide(4000), QStringLiteral("5.jpeg")));
        QCOMPARE(failure, accepted ? QStringLiteral("<no failure>")
                                   : QStringLiteral("DQR-222 did not acknowledge advertisement chunk 1."));
        // Ended well or not, the flag is off and the slides rotate again.
        QVERIFY(!driver->mediaBusy());
        QTRY_COMPARE(display->texts().last(), QStringLiteral("startrotation"));
    }

    void uploadsAreRefusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("expected");
        // Exactly the limit, which is already too much. The padding leaves the picture a proper
        // 320 x 480, so size is the only thing wrong with it.
        QTest::newRow("slide 100,000") << slide(100000) << "1.jpeg" << false
                                       << "Advertisement JPEG must be under 100 KB (100,000 bytes).";
        QTest::newRow("landscape") << slide(4000, 480, 320) << "1.jpeg" << false << "Select a 320 x 480 portrait JPEG.";
        // One byte over the 1,966,080 that are allowed.
        QTest::newRow("sound too big") << mp3(1966081) << "welcome.mp3" << true
                                       << "File exceeds the display storage capacity (1,966,080 bytes).";
        // The name is a proper slot, so the refusal has to come from the content.
        QTest::newRow("wav") << QByteArray("RIFF....WAVE") << "welcome.mp3" << true << "Select an MP3 audio file.";
        QTest::newRow("slot name") << mp3(100) << "Welcome.mp3" << true << "Select a device audio slot.";
    }

    void uploadsAreRefusedBeforeAnythingIsSent()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(bool, audio);
        const auto kind = audio ? Dqr222MediaKind::audio : Dqr222MediaKind::advertisement;
        QTEST(failureOf(media->uploadDqr222AdvertisementImage(bytes, name, kind)), "expected");
        // Not even the command that stops the slides may have gone out, so a refused file leaves
        // the display as it was.
        QVERIFY(display->texts().isEmpty());
    }

    void aPaymentOnTheDisplayHoldsMediaWorkBack()
    {
        // The 60 s run at a twentieth, so the QR is up for 3 s of real time. The four refusals
        // below must be checked within that time, or the payment would have expired.
        QVERIFY(posWait(driver->showDqr222PaymentQr("A-1", QStringLiteral("upi://pay?pa=a@b&am=1"), 60, std::nullopt, 1)));
        const int before = int(display->texts().size());
        QCOMPARE(failureOf(media->uploadDqr222AdvertisementImage(slide(4000), QStringLiteral("1.jpeg"))),
                 QStringLiteral("Wait for the current payment to finish before uploading display media."));
        QCOMPARE(failureOf(media->getDqr222AdvertisementImages()),
                 QStringLiteral("Wait for the current payment to finish before refreshing display files."));
        QCOMPARE(failureOf(media->deleteDqr222AdvertisementImage(QStringLiteral("1.jpeg"))),
                 QStringLiteral("Wait for the current payment to finish before deleting files."));
        QCOMPARE(failureOf(media->playDqr222Audio(QStringLiteral("welcome.mp3"))),
                 QStringLiteral("Wait for the current payment to finish."));
        // Compared after all four calls, so none of them may have sent a command before refusing.
        QCOMPARE(display->texts().size(), before);
    }

    void deletionIsProvenAndRetried()
    {
        display->images = {{"1.jpeg", "a"}, {"2.jpeg", "bb"}, {"3.jpeg", "ccc"}};
        // The result is the listing taken after the deletion, so the caller gets the remaining
        // files without asking again.
        const auto left = posWait(media->deleteDqr222AdvertisementImage(QStringLiteral("2.jpeg")));
        QCOMPARE(left, (QList<Dqr222AdvertisementImage>{{"1.jpeg", 1}, {"3.jpeg", 3}}));
        // The listing comes before the rotation is stopped, because a file that is no longer there
        // ends the operation before any deletion. The last listing is the proof.
        QCOMPARE(display->texts().mid(0, 4), (QStringList{"fileinfo", "stoprotation", "delete**images**2.jpeg", "fileinfo"}));
        QTRY_COMPARE(display->texts().last(), QStringLiteral("startrotation"));

        // Removed elsewhere: nothing is sent.
        display->clear();
        QCOMPARE(failureOf(media->deleteDqr222AdvertisementImage(QStringLiteral("2.jpeg"))),
                 QStringLiteral("2.jpeg is no longer listed. Refresh files before deleting."));
        QCOMPARE(display->count(QStringLiteral("delete**")), 0);

        // A display that keeps the file: two attempts, then the proof fails.
        display->clear();
        // The delete command gets a normal answer but the image stays, so the listing keeps
        // showing it. This proves that the answer to the deletion is not trusted.
        display->responder = [this](const QString &command) {
            if (command.startsWith(QLatin1String("fileinfo")))
                return display->fileInfo(false);
            return ScriptedDqr222::defaultAnswer(command);
        };
        QCOMPARE(failureOf(media->deleteDqr222AdvertisementImage(QStringLiteral("3.jpeg"))),
                 QStringLiteral("3.jpeg is still on the display. Deletion not verified."));
        QCOMPARE(display->count(QStringLiteral("delete**images**3.jpeg")), 2);
        QVERIFY(!driver->mediaBusy());

        // The last slide gone: the rotation stays stopped.
        display->responder = nullptr;
        display->images = {{"only.jpeg", "x"}};
        display->clear();
        QVERIFY(posWait(media->deleteDqr222AdvertisementImage(QStringLiteral("only.jpeg"))).isEmpty());
        // Waits for queued writes to finish, so that a late start of the rotation would still be
        // counted by the next check.
        posWait(driver->waitForDisplayWrites());
        QCOMPARE(display->count(QStringLiteral("startrotation")), 0);
    }

    void playingFollowsTheSoundSwitch()
    {
        // The capitals are turned into the slot's own spelling before the command is built.
        posWait(media->playDqr222Audio(QStringLiteral("WELCOME.MP3")));
        QCOMPARE(display->texts(), (QStringList{"audioon", "setvolume**18", "play**welcome.mp3"}));

        display->clear();
        posWait(CustomerVoiceService::instance().setEnabled(false));
        // Sound off: nothing is sent, and the caller hears why.
        QCOMPARE(failureOf(media->playDqr222Audio(QStringLiteral("jingle.mp3"))),
                 QStringLiteral("Customer display sound is off, so jingle.mp3 was not played. Turn the sound on to listen."));
        QTest::qWait(50); // nothing may be sent: only time passes
        QVERIFY(display->texts().isEmpty());
        // With the sound still off, the message is about the name, so the name is checked before
        // the sound switch.
        QCOMPARE(failureOf(media->playDqr222Audio(QStringLiteral("Jingle.MP3"))), QStringLiteral("Select a device audio file."));
    }

    void aSilentDisplayRunsOutOfTimeAndIsLookedForAgain()
    {
        // The display receives the commands but never answers, so the listing has to be ended by
        // its time limit.
        display->responder = [](const QString &) { return QByteArray(); };
        // The media object was given its timing when it was built, so the limit is changed first
        // and the object is then made anew.
        timing.listingLimit = std::chrono::milliseconds(150);
        media = std::make_unique<Dqr222MediaOperations>(*driver, timing);
        // The status makes the driver remember the port. Without this the last check would hold
        // from the start and prove nothing.
        posWait(driver->getDqr222DisplayStatus());
        QVERIFY(driver->knownPort());
        QCOMPARE(failureOf(media->getDqr222AdvertisementImages()),
                 QStringLiteral("DQR-222 serial operation timed out; connection closed."));
        // After the timeout the port is forgotten, so the next use has to look for the display
        // again.
        QVERIFY(!driver->knownPort());
    }
};

QTEST_GUILESS_MAIN(TestDqr222MediaOperations)
#include "tst_dqr222_media_operations.moc"
