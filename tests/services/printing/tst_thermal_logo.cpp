/*
 * Serves generated PNG images from a local fake server, has ThermalLogo turn them into printer
 * raster commands, and checks the resulting bits and the number of requests made. Each test sets a
 * route, calls fetch, which waits for the asynchronous result, and reads the bytes back through
 * Raster. ThermalLogo keeps its cache and clock outside any object, so init clears both before
 * every test. The clock is a member that tests advance by hand, which makes the rest period after
 * a failure testable without waiting.
 */
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "services/printing/thermal_logo.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

namespace {

// The buffer writes straight into the returned array, so the fake server can send a real PNG
// without any image file on disk.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fill is needed because a new QImage of a given size holds uninitialised pixels.
QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Splits a raster command into its 8-byte header and its rows. Bytes 4 and 5 hold the row length
// in bytes and bytes 6 and 7 the height in dots, both low byte first. The bytes must hold at least
// the header, since the constructor indexes them without a check.
struct Raster
{
    int rowBytes = 0;
    int height = 0;
    QByteArray rows;

    explicit Raster(const QByteArray &bytes)
    {
        rowBytes = quint8(bytes[4]) | (quint8(bytes[5]) << 8);
        height = quint8(bytes[6]) | (quint8(bytes[7]) << 8);
        rows = bytes.mid(8);
    }

    // One bit is one dot, with the leftmost dot in the highest bit. For x = 188 the byte is 23 and
    // the mask 0x80 >> 4 = 0x08. The coordinates must lie inside the raster.
    bool black(int x, int y) const
    {
        return quint8(rows[y * rowBytes + x / 8]) & (0x80 >> (x % 8));
    }
};

// Gives nullopt when no raster comes back. The defaults matter to the caching tests, because a
// call that leaves them out repeats the same width, paper and alignment.
std::optional<QByteArray> fetch(const FakePosServer &server, const char *path, int maxWidth = 230, int paper = 576,
                                const QString &align = QStringLiteral("left"))
{
    return posWait(ThermalLogo::rasterBytes(maxWidth, paper, server.url() + QLatin1String(path), align));
}

} // namespace

class TestThermalLogo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void centredLogoIsPaddedToThePaper();
    void transparentLogoPrintsWhiteInEveryAlignment();
    void largeImagesAreScaledAndBounded();
    void rasterIsFetchedOncePerCacheKey();
    void failingAddressRestsThirtySeconds();
    void undecodableImageIsAskedAgain();
    void unansweredRequestIsGivenUpAfterTwoSeconds();

private:
    FakePosServer server;
    qint64 clockMs = 0;
};

void TestThermalLogo::init()
{
    ThermalLogo::clearForTesting();
    clockMs = 1'000'000;
    // The function reads clockMs at each call, so a test moves time by changing the member. It
    // captures this, which is why cleanup takes it out again.
    ThermalLogo::setClockForTesting([this] { return clockMs; });
    server.resetRoutes();
    // Tests compare absolute request counts, so requests recorded by the previous test must be
    // gone.
    server.clear();
    if (!server.isListening())
        QVERIFY(server.listen());
}

void TestThermalLogo::cleanup()
{
    ThermalLogo::setClockForTesting({});
}

void TestThermalLogo::centredLogoIsPaddedToThePaper()
{
    server.setReply("GET", "/logo.png", FakeReply::raw(200, png(solid(200, 10, Qt::black)), "image/png"));

    // The 200-dot logo leaves 576 - 200 = 376 dots free, and half of that puts it at dots 188 to
    // 387. The checks probe both sides of each edge. The rows span the whole paper, 576 / 8 = 72
    // bytes.
    const std::optional<QByteArray> centred = fetch(server, "/logo.png", 230, 576, "center");
    QVERIFY(centred);
    QCOMPARE(centred->left(4), QByteArray::fromHex("1d763000"));
    const Raster wide(*centred);
    QCOMPARE(wide.rowBytes, 72);
    QCOMPARE(wide.height, 10);
    QVERIFY(!wide.black(187, 0));
    QVERIFY(wide.black(188, 0));
    QVERIFY(wide.black(387, 9));
    QVERIFY(!wide.black(388, 9));

    // Left alignment adds no padding, so a row is just the logo: 200 / 8 = 25 bytes.
    const std::optional<QByteArray> left = fetch(server, "/logo.png", 230, 576, "left");
    QVERIFY(left);
    const Raster narrow(*left);
    QCOMPARE(narrow.rowBytes, 25);
    QVERIFY(narrow.black(0, 0));
    QVERIFY(narrow.black(199, 9));

    // All the free space goes in front: 576 - 200 = 376 is the first black dot.
    const std::optional<QByteArray> right = fetch(server, "/logo.png", 230, 576, "right");
    QVERIFY(right);
    QVERIFY(!Raster(*right).black(375, 0));
    QVERIFY(Raster(*right).black(376, 0));
}

// Transparent pixels are laid onto white before the threshold, so a
// transparent logo never prints as a black block.
void TestThermalLogo::transparentLogoPrintsWhiteInEveryAlignment()
{
    QImage image(40, 8, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 0, 0));
    {
        // The inner scope ends the painter before the image is encoded. Only the left 8 of the 40
        // columns become opaque black.
        QPainter painter(&image);
        painter.fillRect(0, 0, 8, 8, Qt::black);
    }
    server.setReply("GET", "/clear.png", FakeReply::raw(200, png(image), "image/png"));
    for (const QString &align : {QStringLiteral("left"), QStringLiteral("center")}) {
        const std::optional<QByteArray> raster = fetch(server, "/clear.png", 230, 384, align);
        QVERIFY(raster);
        const Raster bits(*raster);
        // Centred on 384 dots, the 40-dot image starts at (384 - 40) / 2 = 172. The checks then
        // look at the black stripe, the first transparent column and the far corner.
        const int x0 = align == u"left" ? 0 : 172;
        QVERIFY2(bits.black(x0, 0), qPrintable(align));
        QVERIFY2(!bits.black(x0 + 8, 0), qPrintable(align));
        QVERIFY2(!bits.black(x0 + 39, 7), qPrintable(align));
    }
}

void TestThermalLogo::largeImagesAreScaledAndBounded()
{
    server.setReply("GET", "/wide.png", FakeReply::raw(200, png(solid(1000, 100, Qt::black)), "image/png"));
    server.setReply("GET", "/tall.png", FakeReply::raw(200, png(solid(20, 3000, Qt::black)), "image/png"));

    // 1000 x 100 shrinks to 300 x 30, keeping its proportions. The 300 dots need 37.5 bytes,
    // rounded up to 38.
    const Raster wide(*fetch(server, "/wide.png", 300, 576));
    QCOMPARE(wide.rowBytes, 38); // 300 dots
    QCOMPARE(wide.height, 30);

    // This image is narrower than the limit, so it is the height that has to be bounded. The row
    // data must match the height in the header.
    const Raster tall(*fetch(server, "/tall.png", 300, 576));
    QCOMPARE(tall.height, ThermalLogo::maxHeightDots);
    QCOMPARE(tall.rows.size(), tall.rowBytes * tall.height);
}

void TestThermalLogo::rasterIsFetchedOncePerCacheKey()
{
    server.setReply("GET", "/logo.png", FakeReply::raw(200, png(solid(50, 5, Qt::black)), "image/png"));
    const std::optional<QByteArray> first = fetch(server, "/logo.png");
    QCOMPARE(fetch(server, "/logo.png"), first);
    QCOMPARE(server.requestCount(), 1);
    // Alignment and maximum width each belong to the cache key, so both calls ask the server
    // again, although the 50-dot image fits either width.
    QVERIFY(fetch(server, "/logo.png", 230, 576, "center"));
    QVERIFY(fetch(server, "/logo.png", 161, 576));
    QCOMPARE(server.requestCount(), 3);

    // A maximum width of 15 and a blank address both end without a raster and without a request.
    QVERIFY(!fetch(server, "/logo.png", 15));
    QVERIFY(!posWait(ThermalLogo::rasterBytes(230, 576, QStringLiteral("  "))));
    QCOMPARE(server.requestCount(), 3);
}

void TestThermalLogo::failingAddressRestsThirtySeconds()
{
    server.setReply("GET", "/gone.png", FakeReply::raw(404, "missing"));
    QVERIFY(!fetch(server, "/gone.png"));
    QCOMPARE(server.requestCount(), 1);

    // One millisecond before the rest period ends. The rest belongs to the address, so a different
    // width does not get round it.
    clockMs += 29'999;
    QVERIFY(!fetch(server, "/gone.png", 161)); // another size, same address
    QCOMPARE(server.requestCount(), 1);

    // Exactly 30,000 ms after the failure the address is asked again, and the new reply is used.
    clockMs += 1;
    server.setReply("GET", "/gone.png", FakeReply::raw(200, png(solid(30, 3, Qt::black)), "image/png"));
    QVERIFY(fetch(server, "/gone.png"));
    QCOMPARE(server.requestCount(), 2);
}

void TestThermalLogo::undecodableImageIsAskedAgain()
{
    // The reply is a success by status but not an image. Unlike a 404 it starts no rest period, so
    // the second fetch reaches the server too.
    server.setReply("GET", "/broken.png", FakeReply::raw(200, "\x89PNG not really", "image/png"));
    QVERIFY(!fetch(server, "/broken.png"));
    QVERIFY(!fetch(server, "/broken.png"));
    QCOMPARE(server.requestCount(), 2);
}

// Real timing: a logo never holds a print for more than 2 s.
void TestThermalLogo::unansweredRequestIsGivenUpAfterTwoSeconds()
{
    server.setReply("GET", "/slow.png", FakeReply::unanswered());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!fetch(server, "/slow.png"));
    // The lower bound shows that the time limit was really waited out, and the upper one leaves
    // room for a slow machine.
    QVERIFY2(timer.elapsed() >= 1900 && timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    // The time-out counts as a failure of the address. The test clock has not moved, so the
    // address still rests and no second request goes out.
    QVERIFY(!fetch(server, "/slow.png"));
    QCOMPARE(server.requestCount(), 1);
}

QTEST_MAIN(TestThermalLogo)
#include "tst_thermal_logo.moc"
