// The brand logos: the box of a network logo by the shape of the image, the
// images fetched from a loopback server through the disk cache (and read
// from it with the server gone), the platform logo's fallback and the
// powered-by line.
#include <QtTest>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>

#include <cmath>
#include <QQmlContext>

#include "support/fake_pos_server.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_brand_logos.h"
#include "widgets/settings_widget_qml_types.h"

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor("#2563EB"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

FakeReply logo(int width, int height)
{
    return FakeReply::raw(200, png(width, height), "image/png").withHeader("Cache-Control", "max-age=86400");
}

} // namespace

class TestBrandLogos : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    PreferenceSandbox prefs;
    std::unique_ptr<QTemporaryDir> cacheDir;
    std::unique_ptr<FakePosServer> server;

    QString at(const char *path) const { return server->url() + QString::fromLatin1(path); }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        registerSettingsWidgetQmlTypes(*engine);
    }

    void cleanupTestCase() { stopQml(); }

    void init()
    {
        QVERIFY(prefs.renew());
        resetScreens();
        cacheDir = std::make_unique<QTemporaryDir>();
        PosLogoImageCache::instance().setCacheFolderForTesting(cacheDir->filePath(QStringLiteral("logos")));
        server = std::make_unique<FakePosServer>();
        QVERIFY(server->listen());
        server->setReply("GET", "/logo/wide.png", logo(200, 100));
        server->setReply("GET", "/logo/tall.png", logo(100, 200));
        server->setReply("GET", "/logo/square.png", logo(120, 100));
        server->setReply("GET", "/logo/broken.png", FakeReply::raw(404));
        server->setReply("GET", "/logo/banner.png", logo(600, 100));
        server->setReply("GET", "/logo/narrow.png", logo(100, 180));
        server->setReply("GET", "/logo/strip.png", logo(1000, 60));
        server->setReply("GET", "/logo/pole.png", logo(60, 400));
    }

    void box_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("squareSize");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("wide 2") << 2.0 << 200.0 << 52.0 << 88.0 << QSizeF(104, 52);
        QTest::newRow("wide 4, capped") << 4.0 << 200.0 << 52.0 << 88.0 << QSizeF(200, 50);
        QTest::newRow("wide 10, held up") << 10.0 << 200.0 << 52.0 << 88.0 << QSizeF(200, 36.4);
        QTest::newRow("tall, held up") << 0.5 << 64.0 << 28.0 << 28.0 << QSizeF(15.4, 28);
        QTest::newRow("square small") << 1.2 << 64.0 << 28.0 << 28.0 << QSizeF(28, 28);
        QTest::newRow("square large") << 1.2 << 200.0 << 52.0 << 88.0 << QSizeF(88, 88);
        QTest::newRow("edge 0.85 square") << 0.85 << 200.0 << 52.0 << 88.0 << QSizeF(88, 88);
        QTest::newRow("edge 1.35 square") << 1.35 << 200.0 << 52.0 << 88.0 << QSizeF(88, 88);
        QTest::newRow("side held to maxWidth") << 1.0 << 64.0 << 28.0 << 88.0 << QSizeF(64, 64);
        QTest::newRow("unknown") << 0.0 << 200.0 << 52.0 << 88.0 << QSizeF(88, 88);
    }

    void box()
    {
        QFETCH(double, ratio);
        QFETCH(double, maxWidth);
        QFETCH(double, height);
        QFETCH(double, squareSize);
        QFETCH(QSizeF, box);
        const QSizeF got = posNetworkLogoBox(ratio > 0 ? std::optional<qreal>(ratio) : std::nullopt, maxWidth, height,
                                             squareSize);
        QVERIFY2(qAbs(got.width() - box.width()) < 0.01 && qAbs(got.height() - box.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    }

    // Shapes from the server, square again on a new address, and a second
    // load from the disk cache once the server is gone.
    void ratiosFromTheServerThroughTheCache()
    {
        PosNetworkLogoState state;
        state.setMaxWidth(200);
        state.setHeight(52);
        state.setSquareSize(88);
        state.setUrl(at("/logo/wide.png"));
        QCOMPARE(state.box(), QSizeF(88, 88));
        QTRY_COMPARE(state.box(), QSizeF(104, 52));

        state.setUrl(at("/logo/tall.png"));
        QCOMPARE(state.box(), QSizeF(88, 88));
        QVERIFY(!state.ratio());
        QTRY_COMPARE(state.ratio().value_or(0), 0.5);

        state.setUrl(at("/logo/square.png"));
        QTRY_COMPARE(state.ratio().value_or(0), 1.2);
        QCOMPARE(state.box(), QSizeF(88, 88));

        // A broken address keeps the square box.
        state.setUrl(at("/logo/broken.png"));
        QTRY_COMPARE(server->requestsTo("GET", "/logo/broken.png").size(), 1);
        QTest::qWait(30); // the broken answer lands meanwhile and must keep the box: only time passes
        QVERIFY(!state.ratio());

        const int fetched = server->requestCount();
        const QString tall = at("/logo/tall.png");
        server->close();
        state.setUrl(tall);
        QTRY_COMPARE(state.ratio().value_or(0), 0.5);
        QCOMPARE(server->requestCount(), fetched);
    }

    // A disk copy is asked for again after a week (while the server is away
    // the old one still serves), and the folder stays under its limit.
    void diskCacheExpiresAndStaysBounded()
    {
        PosLogoImageCache &cache = PosLogoImageCache::instance();
        const QDir folder(cache.cacheFolder());
        const auto age = [](const QString &path, int days) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
        };
        const QString wide = at("/logo/wide.png");
        posWait(cache.fetch(wide));
        posWait(cache.fetch(wide));
        QCOMPARE(server->requestsTo("GET", "/logo/wide.png").size(), 1);
        const QString copy = folder.entryInfoList({QStringLiteral("*.img")}).first().filePath();
        age(copy, 8);
        posWait(cache.fetch(wide));
        QCOMPARE(server->requestsTo("GET", "/logo/wide.png").size(), 2);

        // An old copy that fills the folder goes when a new logo arrives.
        QFile big(folder.filePath(QStringLiteral("old.img")));
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(PosLogoImageCache::maxCacheBytes));
        big.close();
        age(big.fileName(), 2);
        posWait(cache.fetch(at("/logo/tall.png")));
        QVERIFY(!big.exists());
        QCOMPARE(folder.entryList({QStringLiteral("*.img")}).size(), 2);

        age(copy, 8);
        const QString address = wide; // the server goes, its port with it
        server->close();
        QCOMPARE(posWait(cache.fetch(address)), png(200, 100));
    }

    void onlyHttpAddressesLoad()
    {
        QVERIFY(posIsLogoUrl(QStringLiteral("https://cdn.example.com/a.png")));
        QVERIFY(posIsLogoUrl(QStringLiteral("http://127.0.0.1:8080/a.png")));
        for (const char *url : {"file:///etc/passwd", "qrc:/assets/images/app_logo.png", "ftp://x/a.png",
                                "data:image/png;base64,AAAA", "/media/logo.png", ""})
            QVERIFY2(!posIsLogoUrl(QString::fromLatin1(url)), url);
        QVERIFY(PosLogoImageCache::sourceFor(QStringLiteral("file:///etc/passwd")).isEmpty());
        PosNetworkLogoState state;
        state.setUrl(QStringLiteral("file:///etc/passwd"));
        QVERIFY(state.source().isEmpty());
    }

    void brandingTexts()
    {
        PosBrandingLook look;
        QCOMPARE(look.platformName(), QStringLiteral("KOVRA POS"));
        QCOMPARE(look.poweredByText(), QStringLiteral("Powered by"));
        QVERIFY(look.adminLogoUrl().isEmpty());

        // A relative admin logo needs the server address.
        look.setBranding(QVariantMap{{"name", "  Tavola  "}, {"admin_logo_url", "branding/admin.png"},
                                     {"powered_by_text", "   "}, {"powered_by_logo_url", "/media/p.png"}});
        QVERIFY(look.adminLogoUrl().isEmpty());
        QCOMPARE(look.poweredByText(), QStringLiteral("Powered by"));
        look.setServerUrl(QStringLiteral("https://pos.example.com/"));
        QCOMPARE(look.adminLogoUrl(), QStringLiteral("https://pos.example.com/media/branding/admin.png"));
        QCOMPARE(look.poweredByLogoUrl(), QStringLiteral("https://pos.example.com/media/p.png"));
        QCOMPARE(look.platformName(), QStringLiteral("Tavola"));
        look.setBranding(QVariantMap{{"powered_by_text", " Run by Tavola "},
                                     {"admin_logo_url", "javascript:alert(1)"}});
        QCOMPARE(look.poweredByText(), QStringLiteral("Run by Tavola"));
        QVERIFY(look.adminLogoUrl().isEmpty() || look.adminLogoUrl().startsWith("https://"));
    }

    // The views: the shipped logo until an admin logo has loaded, and in
    // place of a broken one; a failing powered-by logo gives the platform logo.
    void logoViews()
    {
        QQuickItem *shipped = load("PosPlatformLogo { logoHeight: 40; maxWidth: 120 }", QSize(200, 80));
        QVERIFY(shipped);
        QVERIFY(find("appMark"));
        resetScreens();

        const QByteArray broken = "PosPlatformLogo { branding: ({ admin_logo_url: \""
            + at("/logo/broken.png").toLatin1() + "\" }) }";
        QVERIFY(load(broken, QSize(300, 80)));
        QTRY_COMPARE(server->requestsTo("GET", "/logo/broken.png").size(), 1);
        QTRY_VERIFY(find("appMark"));
        QVERIFY(atRest());
        QVERIFY(find("appMark"));
        resetScreens();

        // A broken image warns once, as any image does.
        capturedWarnings.clear();
        const QByteArray good = "PosPlatformLogo { serverUrl: \"" + server->url().toLatin1()
            + "\"; branding: ({ admin_logo_url: \"" + at("/logo/wide.png").toLatin1() + "\" }) }";
        QVERIFY(load(good, QSize(300, 80)));
        QTRY_VERIFY(!find("appMark"));
        QVERIFY(find("adminLogo"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
        resetScreens();

        const QByteArray powered = "PosPoweredBy { compact: true; branding: ({ powered_by_logo_url: \""
            + at("/logo/broken.png").toLatin1() + "\" }) }";
        QVERIFY(load(powered, QSize(400, 80)));
        QCOMPARE(find("poweredByText")->property("text").toString(), QStringLiteral("Powered by"));
        QTRY_VERIFY(find("platformLogo"));
        capturedWarnings.clear();
    }

    // The powered-by logo is drawn in its own proportions, tall, wide or
    // wider than the line allows, in both sizes of the line.
    void poweredByLogoKeepsItsShape_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("ratio");
        for (bool compact : {true, false}) {
            const char *size = compact ? "compact" : "full";
            QTest::addRow("wide %s", size) << QByteArray("/logo/wide.png") << compact << 2.0;
            QTest::addRow("tall %s", size) << QByteArray("/logo/tall.png") << compact << 0.5;
            QTest::addRow("narrow %s", size) << QByteArray("/logo/narrow.png") << compact << 100.0 / 180.0;
            QTest::addRow("banner %s", size) << QByteArray("/logo/banner.png") << compact << 6.0;
            // Beyond what the line's box can take: the box is not the logo's shape.
            QTest::addRow("strip %s", size) << QByteArray("/logo/strip.png") << compact << 1000.0 / 60.0;
            QTest::addRow("pole %s", size) << QByteArray("/logo/pole.png") << compact << 60.0 / 400.0;
        }
    }

    void poweredByLogoKeepsItsShape()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, compact);
        QFETCH(double, ratio);
        const QByteArray qml = "PosPoweredBy { compact: " + QByteArray(compact ? "true" : "false")
            + "; branding: ({ powered_by_logo_url: \"" + at(path.constData()).toLatin1() + "\" }) }";
        QVERIFY(load(qml, QSize(500, 120)));
        QQuickItem *image = nullptr;
        QTRY_VERIFY((image = find("networkLogoImage")) && image->property("status").toInt() == 1);
        // Once the shape is known the box settles; the picture then fills it
        // one way and keeps its proportions the other, true to a pixel of its
        // shorter side (the decoded picture has whole pixels).
        const auto trueShape = [ratio](qreal w, qreal h) {
            return w > 0 && h > 0 && std::abs(w / h - ratio) / ratio <= 1.0 / std::min(w, h) + 1e-6;
        };
        QTRY_VERIFY(trueShape(image->property("paintedWidth").toReal(), image->property("paintedHeight").toReal()));
        QTRY_VERIFY(trueShape(image->implicitWidth(), image->implicitHeight()));
        QVERIFY(image->property("paintedWidth").toReal() <= image->width() + 0.5);
        QVERIFY(image->property("paintedHeight").toReal() <= image->height() + 0.5);
    }

    // The shipped logo is the app_logo image at the asked height, within the
    // widest box allowed; cropped, only the middle half of its height shows.
    void shippedLogoBox_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QSizeF>("box");
        QTest::newRow("whole") << QByteArray("logoHeight: 40; maxWidth: 300") << QSizeF(80, 40);
        QTest::newRow("cropped") << QByteArray("logoHeight: 220; maxWidth: 300; crop: true") << QSizeF(300, 110);
        QTest::newRow("narrow, cropped") << QByteArray("logoHeight: 60; maxWidth: 100; crop: true") << QSizeF(100, 30);
    }

    void shippedLogoBox()
    {
        QFETCH(QByteArray, props);
        QFETCH(QSizeF, box);
        QVERIFY(load("PosPlatformLogo { " + props + " }", QSize(400, 300)));
        QQuickItem *logo = find("platformLogo");
        QQuickItem *frame = find("appMark");
        QQuickItem *image = find("appMarkImage");
        QTRY_COMPARE(image->property("status").toInt(), 1);
        QCOMPARE(image->property("source").toUrl(), QUrl("qrc:/assets/images/app_logo.png"));
        QCOMPARE(QSizeF(logo->implicitWidth(), logo->implicitHeight()), box);
        QCOMPARE(frame->size(), box);
        QCOMPARE(frame->clip(), box.height() < image->height());
        QCOMPARE(image->property("fillMode").toInt(), 1); // Image.PreserveAspectFit
    }

    // With less room than the line wants, the logo gives way; the text stays.
    void poweredByLogoGivesWay()
    {
        QVERIFY(load("PosPoweredBy { objectName: \"line\"; maxRowWidth: 140 }", QSize(400, 100)));
        QQuickItem *text = find("poweredByText");
        QQuickItem *slot = find("poweredByLogoSlot");
        QTRY_VERIFY(slot->width() > 0);
        QCOMPARE(slot->width(), 140 - text->implicitWidth() - 10);
        QVERIFY(find("line")->implicitWidth() <= 140.5);
        resetScreens();
        QVERIFY(load("PosPoweredBy {}", QSize(600, 100)));
        // 2:1 at the full line's 34 px.
        QTRY_COMPARE(find("poweredByLogoSlot")->width(), 68.0);
    }

    void loadsWithoutWarnings()
    {
        for (bool dark : {false, true}) {
            expectCleanLoad("Row { PosNetworkLogo { url: \"" + at("/logo/tall.png").toLatin1()
                                + "\" } PosPlatformLogo {} PosPoweredBy {} }",
                            QSize(600, 120), dark);
            resetScreens();
        }
    }
};

QTEST_MAIN(TestBrandLogos)
#include "tst_brand_logos.moc"
