/*
 * Checks the rules for display files without a display: names, upload and delete commands,
 * recognising MP3 and JPEG data, reading file listings, and proving an upload or a deletion from
 * listings taken before and after. Most tests are tables, where a slot ending in _data supplies
 * rows and the slot of the same name runs once for each row. Results and failure messages are
 * turned into plain text, so one expected column covers both. The message wording is therefore
 * part of what is tested.
 */
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include "services/customer_display/dqr222_media.h"
#include "utils/pos_errors.h"

namespace {

// Uses Qt's real encoder, so the size reader is tested on a complete JPEG header and not on a
// handmade one.
QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// The failure's message, or "ok: " + the result.
template <typename F>
QString outcome(F &&call)
{
    // The call has to give a QString. Only PosError becomes text; another exception leaves the
    // helper and fails the test. The "ok: " prefix keeps a result from being mistaken for a
    // message.
    try {
        return QStringLiteral("ok: ") + call();
    } catch (const PosError &error) {
        return error.message();
    }
}

// Writes a file as name=size, for example "2.jpeg=512". The order is kept, so comparing the lists
// also checks the sorting.
QStringList listed(const QList<Dqr222AdvertisementImage> &files)
{
    QStringList out;
    for (const auto &file : files)
        out << file.fileName + u'=' + QString::number(file.size);
    return out;
}

} // namespace

class TestDqr222Media : public QObject
{
    Q_OBJECT

private slots:
    // The rule column picks the function under test: "slide" and "slot" normalise upload names,
    // "play" a sound to be played, and "delete" builds a whole command.
    void names_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QString slideRule = QStringLiteral("Use a simple .jpeg filename, for example 1.jpeg or offer_1.jpeg.");
        // Outer blanks are removed, but the case stays as typed, and the extension is accepted in
        // capitals.
        QTest::newRow("slide keeps case") << "slide" << " Offer_1.JPEG " << "ok: Offer_1.JPEG";
        QTest::newRow("slide jpg") << "slide" << "offer.jpg" << slideRule;
        QTest::newRow("slide blank") << "slide" << "offer 1.jpeg" << slideRule;
        QTest::newRow("slide bare") << "slide" << ".jpeg" << slideRule;
        QTest::newRow("slot exact") << "slot" << "welcome.mp3" << "ok: welcome.mp3";
        // An upload slot must be spelled exactly, whereas the "play" rule finds the same slot in
        // any case and returns the slot's own spelling.
        QTest::newRow("slot case") << "slot" << "Welcome.mp3" << "Select a device audio slot.";
        QTest::newRow("slot other") << "slot" << "jingle.mp3" << "Select a device audio slot.";
        QTest::newRow("play slot any case") << "play" << " WELCOME.MP3 " << "ok: welcome.mp3";
        // A sound that is no slot can still be played, but then its .mp3 must be in lower case, as
        // the next row shows.
        QTest::newRow("play other") << "play" << "jingle.mp3" << "ok: jingle.mp3";
        QTest::newRow("play upper ext") << "play" << "Jingle.MP3" << "Select a device audio file.";
        QTest::newRow("delete") << "delete" << " 2.jpeg" << "ok: delete**images**2.jpeg";
    }

    void names()
    {
        QFETCH(QString, rule);
        QFETCH(QString, name);
        // The branches must all return the same type, since the lambda's result type is deduced. A
        // rule name that matches no branch ends up in the "play" check, so a misspelt row would
        // test the wrong function.
        const QString got = outcome([&]() {
            if (rule == u"slide")
                return normalizeDqr222AdvertisementFileName(name);
            if (rule == u"slot")
                return normalizeDqr222MediaFileName(name, Dqr222MediaKind::audio);
            if (rule == u"delete")
                return buildDqr222AdvertisementDeleteCommand(name);
            return playableDqr222AudioFileName(name);
        });
        QTEST(got, "expected");
    }

    void uploadHeaders_data()
    {
        QTest::addColumn<QString>("name");
        // Rows must supply exactly the column's type, hence the qint64(...) around the sizes; a
        // plain int would be rejected by Qt Test.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("expected");
        const QString tooBig = QStringLiteral("Advertisement JPEG must be under 100 KB (100,000 bytes).");
        // The largest slide allowed, because the limit of 100,000 is itself refused. The last
        // field of the command is the chunk size of 1024 bytes.
        QTest::newRow("slide 99,999") << "1.jpeg" << qint64(99999) << false << "ok: sending**1.jpeg**99999**1024";
        QTest::newRow("slide 100,000") << "1.jpeg" << qint64(100000) << false << tooBig;
        QTest::newRow("empty") << "1.jpeg" << qint64(0) << false << "File must not be empty.";
        // Both the name and the size are wrong here; the name's message must win.
        QTest::newRow("name first") << "1.jpg" << qint64(100000) << false
                                    << "Use a simple .jpeg filename, for example 1.jpeg or offer_1.jpeg.";
        // For sounds the limit is inclusive: 1,966,080 bytes still pass, unlike a slide of exactly
        // 100,000.
        QTest::newRow("largest sound") << "success.mp3" << qint64(1966080) << true
                                       << "ok: sendingaudio**success.mp3**1966080**1024";
    }

    void uploadHeaders()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, audio);
        const auto kind = audio ? Dqr222MediaKind::audio : Dqr222MediaKind::advertisement;
        QTEST(outcome([&]() { return buildDqr222AdvertisementUploadCommand(name, size, kind); }), "expected");
    }

    void mp3Sniffing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("mp3");
        // The three letters of the tag are enough, without any audio after them.
        QTest::newRow("ID3 only") << QByteArray("ID3") << true;
        QTest::newRow("frame sync") << QByteArray("\xFF\xFB\x90", 3) << true;
        // A frame starts with eleven set bits: FF and the top three bits of the next byte. E0 is
        // 1110 0000, the smallest byte that has them. The length is given because the data holds a
        // zero byte, where a plain C string would end.
        QTest::newRow("lowest sync") << QByteArray("\xFF\xE0\x00", 3) << true;
        // D8 is 1101 1000, so its third bit is clear and the start of a JPEG is not taken for an
        // MP3 frame.
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF", 3) << false;
        QTest::newRow("wav") << QByteArray("RIFF\x24\x00\x00\x00WAVE", 12) << false;
        // The sync bits are present, but two bytes are too few to decide on.
        QTest::newRow("short") << QByteArray("\xFF\xFB", 2) << false;
    }

    void mp3Sniffing()
    {
        QFETCH(QByteArray, bytes);
        QTEST(looksLikeDqr222Mp3(bytes), "mp3");
    }

    void jpegHeaderSize()
    {
        // Width and height differ, so a reader that swapped them would fail here and in the
        // landscape case below.
        const auto portrait = dqr222_media::jpegFrameSize(jpeg(320, 480));
        QVERIFY(portrait);
        QCOMPARE(*portrait, std::make_pair(320, 480));
        QCOMPARE(*dqr222_media::jpegFrameSize(jpeg(480, 320)), std::make_pair(480, 320));
        // A start marker followed at once by the end marker: a JPEG by its first bytes, but with
        // no frame header to read a size from. The result is then empty.
        QVERIFY(!dqr222_media::jpegFrameSize(QByteArray("\xFF\xD8\xFF\xD9", 4)));
        QVERIFY(!dqr222_media::jpegFrameSize(QByteArray("PNG.")));
    }

    void fileInfoReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("expected"); // or the one failure text
        // The braces in "{x}" come before the real object, so the parser cannot just take the
        // first brace. Sizes may be strings, 12.7 is cut to 12, and names are trimmed. Numbered
        // names come first by value, 1, 2, 10, followed by the others regardless of case.
        QTest::newRow("boot noise around")
            << "ESP32 Chip rev 3\r\nRotation started {x}\r\n{ \"images\" : [{\"filename\":\"10.jpeg\",\"size\":5},"
               "{\"filename\":\"2.jpeg\",\"size\":\"512\"},{\"filename\":\"Banner.jpeg\",\"size\":12.7},"
               "{\"filename\":\"1.jpeg\",\"size\":1},{\"filename\":\" apple.jpeg \",\"size\":3}],\"availableBytes\":9}\r\n> "
            << false << QStringList{"1.jpeg=1", "2.jpeg=512", "10.jpeg=5", "apple.jpeg=3", "Banner.jpeg=12"};
        // Braces inside a quoted name must not count when the end of the object is looked for, and
        // text after it is ignored.
        QTest::newRow("braces in a name")
            << "{\"images\":[{\"filename\":\"a}{b.jpeg\",\"size\":4}],\"availableBytes\":1} trailing }" << false
            << QStringList{"a}{b.jpeg=4"};
        // Entries with a negative, unreadable or missing size are dropped, as is the bare 7,
        // without failing the whole listing. Two entries with the same name both stay, in the
        // order received.
        QTest::newRow("dropped entries")
            << "{\"mp3files\":[{\"filename\":\"\",\"size\":1},{\"filename\":\"a.mp3\",\"size\":-1},"
               "{\"filename\":\"b.mp3\",\"size\":\"lots\"},{\"filename\":\"c.mp3\"},7,{\"filename\":\"d.mp3\",\"size\":2},"
               "{\"filename\":\"d.mp3\",\"size\":3}]}"
            << true << QStringList{"d.mp3=2", "d.mp3=3"};
        // The object is recognised by its list being the first key; with another key in front, the
        // reply counts as having no file information.
        QTest::newRow("key not first")
            << "{\"availableBytes\":1,\"images\":[]}" << false
            << QStringList{"DQR-222 did not return advertisement file information."};
        QTest::newRow("unfinished") << "{\"images\":[{\"filename\":\"1.jpeg\"" << false
                                    << QStringList{"DQR-222 did not return advertisement file information."};
        // The object was found but its value is not an array, which gives a different message from
        // a reply without any object.
        QTest::newRow("no list") << "{\"mp3files\":{}}" << true
                                 << QStringList{"DQR-222 file information has no audio list."};
    }

    void fileInfoReplies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, audio);
        QStringList got;
        try {
            got = listed(parseDqr222AdvertisementFileInfo(reply, audio ? Dqr222MediaKind::audio
                                                                      : Dqr222MediaKind::advertisement));
        } catch (const PosError &error) {
            // A failure becomes a list with one entry, so that it fits the same column as a
            // listing.
            got = QStringList{error.message()};
        }
        QTEST(got, "expected");
    }

    void naturalOrderNumbers()
    {
        // Hexadecimal is understood: 0x1F is 16 + 15 = 31. The fallback values in these two checks
        // differ from the expected numbers, so a missing number cannot pass.
        QCOMPARE(dqr222_media::nameNumber(QStringLiteral("0x1F.jpeg")).value_or(-1), 31);
        QCOMPARE(dqr222_media::nameNumber(QStringLiteral(" -4 .jpeg")).value_or(0), -4);
        // Twenty digits do not fit into 64 bits; the name then counts as having no number instead
        // of wrapping round to a wrong one.
        QVERIFY(!dqr222_media::nameNumber(QStringLiteral("99999999999999999999.jpeg")));
        QVERIFY(!dqr222_media::nameNumber(QStringLiteral("a1.jpeg")));
        // Names with equal numbers compare as equal even if they are spelled differently, so 0
        // here does not mean that it is the same file.
        QCOMPARE(dqr222_media::naturalNameCompare(QStringLiteral("1.jpeg"), QStringLiteral("01.jpeg")), 0);
    }

    void deletionProof_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("expected");
        // The deleted file is gone and 1.jpeg still has its size. The new 9.jpeg does not spoil
        // the proof.
        QTest::newRow("proven") << QStringList{"1.jpeg=5", "2.jpeg=6"} << QStringList{"1.jpeg=5", "9.jpeg=1"} << "";
        QTest::newRow("still there") << QStringList{"1.jpeg=5", "2.jpeg=6"} << QStringList{"1.jpeg=5", "2.jpeg=6"}
                                     << "2.jpeg is still on the display. Deletion not verified.";
        // The target is gone, but 1.jpeg went from 5 to 4 bytes, so the listing cannot be taken as
        // proof.
        QTest::newRow("other changed") << QStringList{"1.jpeg=5", "2.jpeg=6"} << QStringList{"1.jpeg=4"}
                                       << "File verification changed unexpectedly for 1.jpeg. Refresh the display files.";
        // Names are compared with their case, so a remaining 2.JPEG is another file and not the
        // deleted one.
        QTest::newRow("case counts") << QStringList{"2.jpeg=6", "2.JPEG=6"} << QStringList{"2.JPEG=6"} << "";
    }

    void deletionProof()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // Reverses the name=size form by splitting at the first equals sign, so names in the table
        // must not contain one.
        auto files = [](const QStringList &list) {
            QList<Dqr222AdvertisementImage> out;
            for (const QString &entry : list)
                out.append({entry.section(u'=', 0, 0), entry.section(u'=', 1).toLongLong()});
            return out;
        };
        QString got;
        try {
            // The listing taken afterwards is the first argument and the earlier one the second.
            // Both have the same type, so the compiler would not notice a swap.
            verifyDqr222AdvertisementDeletion(files(after), files(before), QStringLiteral("2.jpeg"));
        } catch (const PosStateError &error) {
            got = error.message();
        }
        QTEST(got, "expected");
    }

    void uploadCheck_data()
    {
        QTest::addColumn<qint64>("chunks");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected");
        // The size of 2500 makes the right chunk count 3: two of 1024 bytes and a last one of 452.
        const QString with = QStringLiteral("{\"images\":[{\"filename\":\"4.jpeg\",\"size\":2500}]}");
        QTest::newRow("new") << qint64(3) << "{\"images\":[]}" << with << "ok: none";
        // The size reported back is the one from before the upload, 900, which tells the caller
        // that a file was replaced.
        QTest::newRow("replaced") << qint64(3) << "{\"images\":[{\"filename\":\"4.jpeg\",\"size\":900}]}" << with
                                  << "ok: 900";
        QTest::newRow("chunks") << qint64(2) << "{\"images\":[]}" << with << "DQR-222 acknowledged 2 of 3 chunks.";
        QTest::newRow("missing") << qint64(3) << "{\"images\":[]}" << "{\"images\":[]}"
                                 << "DQR-222 fileinfo does not contain 4.jpeg after upload.";
        // The name is listed and the chunk count is right, so the stored size alone reveals the
        // incomplete file.
        QTest::newRow("size") << qint64(3) << "{\"images\":[]}" << "{\"images\":[{\"filename\":\"4.jpeg\",\"size\":2}]}"
                              << "DQR-222 stored 2 bytes for 4.jpeg; expected 2500.";
    }

    void uploadCheck()
    {
        QFETCH(qint64, chunks);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QTEST(outcome([&]() {
                  // Size and name are fixed here, so the rows vary just the chunk count and the
                  // two listings.
                  const auto result = verifyDqr222UploadResult(chunks, after, before, 2500, QStringLiteral("4.jpeg"),
                                                               Dqr222MediaKind::advertisement);
                  return result.previousSize ? QString::number(*result.previousSize) : QStringLiteral("none");
              }),
              "expected");
    }
};

// A core application is enough, because QImage can draw and encode without a GUI application.
QTEST_GUILESS_MAIN(TestDqr222Media)
#include "tst_dqr222_media.moc"
