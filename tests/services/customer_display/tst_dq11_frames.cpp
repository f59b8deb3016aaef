/*
 * Checks the pictures drawn for the 320 by 480 customer display: their byte layout, the place and
 * colour of their pieces, the texts on them and the logos they load. Most screens are packed into
 * display bytes and decoded again before pixels are sampled, so expected colours pass through
 * onDisplay to lose the same low bits. QR codes are read back with zbar, a decoder independent of
 * the code that drew them. Logos come from a local fake server, whose request list is checked
 * against the builder's own fetch count.
 */
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <zbar.h>

#include "services/customer_display/dq11_frames.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"
#include "support/pty_display.h"

namespace {

// A colour as it comes back from the display's 16-bit pixels.
QColor onDisplay(const QColor &c)
{
    // Red and blue keep five bits and green six, so the lowest three, three and two bits are
    // cleared: (15, 23, 42) becomes (8, 20, 40). This fits a decoder that fills the lost bits with
    // zeros, not one that spreads the value.
    return QColor(c.red() & 0xF8, c.green() & 0xFC, c.blue() & 0xF8);
}

QColor pixel(const QImage &frame, int x, int y)
{
    return QColor(frame.pixel(x, y));
}

// The rows and columns that differ from the background inside `band`.
QRect inkBounds(const QImage &image, const QRect &band, const QColor &background)
{
    // Uniting with an empty rectangle gives the other one, so the first differing pixel starts the
    // bounds. A band without ink leaves them empty.
    QRect bounds;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (QColor(image.pixel(x, y)) != background)
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}

QStringList decodeQr(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads its scan lines to a multiple of four bytes, while zbar expects rows without
    // gaps, so each row is copied at its true width.
    QByteArray packed;
    for (int y = 0; y < grey.height(); ++y)
        packed.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    zbar::ImageScanner scanner;
    // Everything is switched off first and QR alone switched on again; the other way round nothing
    // would be decoded.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The zbar image reads straight from packed, which therefore has to live until the scan is
    // done.
    zbar::Image zimage(unsigned(grey.width()), unsigned(grey.height()), "Y800", packed.constData(),
                       static_cast<unsigned long>(packed.size()));
    scanner.scan(zimage);
    QStringList found;
    for (auto symbol = zimage.symbol_begin(); symbol != zimage.symbol_end(); ++symbol)
        found << QString::fromStdString(symbol->get_data());
    return found;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// These are the full 8-bit colours. They are compared directly with a freshly drawn image, but
// only through onDisplay with a decoded frame.
const QColor page(255, 252, 250);
const QColor navy(15, 23, 42);

} // namespace

class TestDq11Frames : public QObject
{
    Q_OBJECT

    std::unique_ptr<Dq11Frames> frames;

private slots:
    void init()
    {
        // A new builder for each test starts with no remembered logos and a fetch count of 0.
        frames = std::make_unique<Dq11Frames>();
        frames->setCompanyLogoCandidatesForTesting({}); // the brand word stands in
    }

    void frameBytesRunFromTheBottomLeftHighByteFirst()
    {
        QImage image(320, 480, QImage::Format_RGB888);
        image.fill(Qt::black);
        // Image rows run downwards, so the bottom row is 479. The first two pixels of that row
        // must open the frame and the top-right pixel must close it.
        image.setPixel(0, 479, qRgb(255, 0, 0));   // bottom-left
        image.setPixel(319, 0, qRgb(0, 0, 255));   // top-right
        image.setPixel(1, 479, qRgb(0, 255, 0));
        const QByteArray frame = Dq11Frames::toRgb565(image);
        QCOMPARE(frame.size(), 307200);
        // Red packs to F800 and green to 07E0, each with its high byte in front. The explicit
        // length is needed because the bytes contain a zero, which would end a C string.
        QCOMPARE(frame.left(4), QByteArray("\xF8\x00\x07\xE0", 4));
        QCOMPARE(frame.right(2), QByteArray("\x00\x1F", 2));
        // And back: the fake display's decoding is the inverse.
        QCOMPARE(pixel(FakeDq11::decode(frame), 0, 479), QColor(248, 0, 0));
    }

    void qrModulesAndTheirPayload_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("module");
        // The left edge includes a quiet zone of four modules on each side. 21 modules at 8 px
        // give (21 + 8) x 8 = 232, and (320 - 232) / 2 = 44; 49 modules at 4 px give 228 and so
        // 46.
        QTest::addColumn<int>("left");
        QTest::newRow("21 modules") << QStringLiteral("HELLO") << 8 << 44;
        QTest::newRow("49 modules") << QStringLiteral("upi://pay?pa=") + QString(117, u'a') << 4 << 46;
    }

    void qrModulesAndTheirPayload()
    {
        QFETCH(QString, payload);
        QFETCH(int, module);
        QFETCH(int, left);
        const QImage image = FakeDq11::decode(Dq11Frames::toRgb565(
            frames->paymentImage(std::nullopt, QDateTime::currentDateTime(), QStringLiteral("A-1"), payload,
                                 QStringLiteral("Cafe"), 12.5)));
        // Finder pattern: the first module is dark, the eighth (its separator) light.
        const int top = 120 + 4 * module;
        // Half a module is added to hit the middle of a square and stay clear of its edges. With 8
        // px modules this looks at x = 44 + 32 + 4 = 80 and y = 120 + 32 + 4 = 156, and the
        // separator below lies at x = 136.
        QCOMPARE(pixel(image, left + 4 * module + module / 2, top + module / 2), onDisplay(navy));
        QCOMPARE(pixel(image, left + 11 * module + module / 2, top + module / 2), onDisplay(Qt::white));
        QCOMPARE(pixel(image, left + 1, 121), onDisplay(Qt::white));       // quiet zone
        QCOMPARE(pixel(image, left - 2, 118), onDisplay(QColor(226, 232, 240))); // frame
        QCOMPARE(decodeQr(image), QStringList{payload});
    }

    void screensPutTheirPiecesWhereTheyBelong()
    {
        // The samples have to lie on flat areas: a letter or a smoothed edge would give a blended
        // colour and fail the exact comparison.
        const QImage ready = FakeDq11::decode(Dq11Frames::toRgb565(posWait(frames->readyImage(std::nullopt, QStringLiteral("Cafe")))));
        QCOMPARE(pixel(ready, 5, 140), onDisplay(page));
        QCOMPARE(pixel(ready, 100, 104), onDisplay(QColor(255, 91, 24)));  // divider bar
        QCOMPARE(pixel(ready, 160, 102), onDisplay(QColor(255, 91, 24)));  // divider square
        QCOMPARE(pixel(ready, 150, 104), onDisplay(page));                 // between bar and square
        QCOMPARE(pixel(ready, 0, 420), onDisplay(QColor(255, 221, 198)));  // footer bands
        QCOMPARE(pixel(ready, 0, 440), onDisplay(QColor(255, 128, 29)));
        QCOMPARE(pixel(ready, 0, 470), onDisplay(QColor(255, 82, 12)));

        const QImage expired = FakeDq11::decode(Dq11Frames::toRgb565(posWait(frames->expiredImage(30, std::nullopt, std::nullopt))));
        QCOMPARE(pixel(expired, 5, 5), onDisplay(navy));
        QCOMPARE(pixel(expired, 5, 200), onDisplay(QColor(248, 250, 252)));

        const QImage success = FakeDq11::decode(Dq11Frames::toRgb565(
            frames->successImage(QStringLiteral("A-1"), QDateTime::currentDateTime(), QStringLiteral("Cafe"), 10)));
        QCOMPARE(pixel(success, 160, 130), onDisplay(QColor(22, 163, 74))); // disc
        // This point and the next bracket the right edge of the disc: 44 px from the middle is
        // still green, 47 px is already page.
        QCOMPARE(pixel(success, 160 + 44, 172), onDisplay(QColor(22, 163, 74)));
        QCOMPARE(pixel(success, 160 + 47, 172), onDisplay(page));

        const QImage cancelled = FakeDq11::decode(Dq11Frames::toRgb565(frames->cancelledImage(QStringLiteral("A-1"), std::nullopt)));
        QCOMPARE(pixel(cancelled, 160, 202), onDisplay(QColor(220, 38, 38))); // the cross's middle
    }

    void namesAreSizedCentredAndCut()
    {
        auto nameBounds = [this](const QString &name) {
            // The image is used as drawn, without the trip through the display's pixels, so the
            // background equals page exactly.
            const QImage image = frames->paymentImage(std::nullopt, QDateTime::currentDateTime(), std::nullopt,
                                                      QStringLiteral("x"), name, 1);
            return inkBounds(image, QRect(0, 54, 320, 22), page);
        };
        // This name has 18 characters and the next 19, one on each side of the limit where the
        // smaller size takes over.
        const QRect eighteen = nameBounds(QStringLiteral("Spice Route Cafe 1"));
        const QRect nineteen = nameBounds(QStringLiteral("Spice Route Cafe 12"));
        // 24 px against 14 px: one character fewer, yet far wider.
        QVERIFY2(eighteen.width() * 10 >= nineteen.width() * 14,
                 qPrintable(QStringLiteral("%1 against %2").arg(eighteen.width()).arg(nineteen.width())));
        // The columns run from 0 to 319, so the first and last inked columns of a centred name add
        // up to about 319, as 100 and 219 do. The three pixels of slack allow for the blank
        // margins of the outer letters.
        QVERIFY(qAbs(eighteen.left() + eighteen.right() - 319) <= 3);
        QVERIFY(qAbs(nineteen.left() + nineteen.right() - 319) <= 3);

        // The limit includes the dots: 21 letters and "..." make 24.
        QCOMPARE(Dq11Frames::displayText(QString(30, u'A'), 24), QString(21, u'A') + QStringLiteral("..."));
        // Characters outside ASCII are removed and not replaced by a plain letter, and tabs and
        // runs of blanks shrink to one space.
        QCOMPARE(Dq11Frames::displayText(QStringLiteral("  Caf\u00e9\t\u00fcber  Bar "), 24), QStringLiteral("Caf ber Bar"));
        QCOMPARE(Dq11Frames::displayText(std::nullopt, 24), QString());
    }

    void timeTexts()
    {
        const QDateTime now(QDate(2026, 3, 9), QTime(16, 5));
        // Remaining time is rounded up: 0.2 s still shows one second and 59.2 s a full minute. A
        // moment already past gives 0, not a negative time.
        QCOMPARE(Dq11Frames::durationText(Dq11Frames::remainingSeconds(now.addMSecs(200), now)), QStringLiteral("00:01"));
        QCOMPARE(Dq11Frames::durationText(Dq11Frames::remainingSeconds(now.addMSecs(59200), now)), QStringLiteral("01:00"));
        QCOMPARE(Dq11Frames::durationText(Dq11Frames::remainingSeconds(now.addMSecs(-5), now)), QStringLiteral("00:00"));
        QCOMPARE(Dq11Frames::durationText(65), QStringLiteral("01:05"));
        // The day has no leading zero, and the twelve-hour clock turns 16:05 into 4:05 PM and 0:07
        // into 12:07 AM.
        QCOMPARE(Dq11Frames::paidAtText(now), QStringLiteral("9 MAR 2026 4:05 PM"));
        QCOMPARE(Dq11Frames::paidAtText(QDateTime(QDate(2026, 12, 1), QTime(0, 7))), QStringLiteral("1 DEC 2026 12:07 AM"));
    }

    void restaurantLogosAreFetchedOnceAndBounded()
    {
        FakePosServer server;
        QVERIFY(server.listen());
        QImage logo(10, 10, QImage::Format_RGB32);
        logo.fill(Qt::red);
        server.setReply("GET", "/logo.png", FakeReply::raw(200, png(logo), "image/png"));
        server.setReply("GET", "/missing.png", FakeReply::raw(404, "no"));
        server.setReply("GET", "/huge.png", FakeReply::raw(200, QByteArray(Dq11Frames::logoByteLimit + 1, 'x')));
        server.setReply("GET", "/silent.png", FakeReply::unanswered());
        // A tiny file that unpacks to 5000 columns: the bound on the picture's size is separate
        // from the one on its bytes.
        server.setReply("GET", "/wide.png", FakeReply::raw(200, png(QImage(5000, 1, QImage::Format_Mono))));
        frames->setServerUrlForTesting(server.url());
        // The silent address never answers, so this limit is what ends its fetch, and the short
        // value keeps the test quick.
        frames->setLogoIdleLimitForTesting(std::chrono::milliseconds(300));

        const std::optional<QImage> loaded = posWait(frames->loadRestaurantLogo(server.url() + "/logo.png"));
        QVERIFY(loaded.has_value());
        QCOMPARE(QColor(loaded->pixel(5, 5)), QColor(Qt::red));
        QVERIFY(posWait(frames->loadRestaurantLogo("logo.png")).has_value()); // against the server address
        for (const char *path : {"/missing.png", "/huge.png", "/silent.png", "/wide.png"})
            QVERIFY2(!posWait(frames->loadRestaurantLogo(server.url() + path)).has_value(), path);
        QVERIFY(!posWait(frames->loadRestaurantLogo("ftp://127.0.0.1/logo.png")).has_value());
        QCOMPARE(frames->logoFetchCount(), 6);

        // Failed or not, an address is fetched once per run.
        QVERIFY(!posWait(frames->loadRestaurantLogo(server.url() + "/missing.png")).has_value());
        // Blanks around the address are trimmed before it is looked up, so it finds the logo
        // already loaded and the count does not move.
        QVERIFY(posWait(frames->loadRestaurantLogo(" " + server.url() + "/logo.png ")).has_value());
        QCOMPARE(frames->logoFetchCount(), 6);
        QCOMPARE(server.requestsTo("GET", "/missing.png").size(), 1);

        // The ready screen shows it on its large card.
        const QImage ready = posWait(frames->readyImage(server.url() + "/logo.png", QStringLiteral("Cafe")));
        // Drawn directly and not decoded from display bytes, so the red is compared without
        // onDisplay.
        QCOMPARE(pixel(ready, 160, 224), QColor(Qt::red));
    }
};

QTEST_MAIN(TestDq11Frames)
#include "tst_dq11_frames.moc"
