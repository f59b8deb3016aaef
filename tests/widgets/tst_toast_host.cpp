#include <QtTest>

#include <QJSEngine>

#include <stdexcept>

#include "widgets/pos_toast_host.h"

class TestToastHost : public QObject
{
    Q_OBJECT

private slots:
    void secondToastReplacesTheFirstAtOnce();
    void withoutLayerNothingIsShown();
    void staleDismissLeavesTheCurrentToast();
    void errorToastShowsTheUserFacingText_data();
    void errorToastShowsTheUserFacingText();
    void laneBelongsToTheScreenThatSetIt();
};

// A screen hands its free band to the toasts; only that screen, or its end,
// gives it back, so a screen leaving late cannot clear the next one's band.
void TestToastHost::laneBelongsToTheScreenThatSetIt()
{
    PosToastHost host;
    QSignalSpy changes(&host, &PosToastHost::laneChanged);
    auto first = std::make_unique<QObject>();
    QObject second;
    host.setLane(first.get(), QRectF(0, 0, 1024, 104));
    host.setLane(&second, QRectF(569, 0, 455, 104));
    QCOMPARE(host.lane(), QRectF(569, 0, 455, 104));
    host.releaseLane(first.get());
    first.reset();
    QCOMPARE(host.lane(), QRectF(569, 0, 455, 104));
    auto third = std::make_unique<QObject>();
    host.setLane(third.get(), QRectF(0, 0, 390, 104));
    third.reset();
    QCOMPARE(host.lane(), QRectF());
    QCOMPARE(changes.count(), 4);
}

void TestToastHost::secondToastReplacesTheFirstAtOnce()
{
    PosToastHost host;
    QObject layer;
    host.attachLayer(&layer);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    host.show(QStringLiteral("First"), 300);
    const int first = host.serial();
    QTest::qWait(100); // the first is on show a while
    host.show(QStringLiteral("Second"), 1500);
    QVERIFY(host.serial() != first);
    QCOMPARE(host.message(), QStringLiteral("Second"));
    QVERIFY(!host.isError());
    // Past the first toast's time (its timer would have fired); the second stays its full time.
    QTRY_VERIFY(sinceFirst.elapsed() > 400);
    QVERIFY(host.showing());
    QCOMPARE(host.message(), QStringLiteral("Second"));
    QTRY_VERIFY_WITH_TIMEOUT(!host.showing(), 5000);
    QVERIFY(host.message().isEmpty());
}

void TestToastHost::withoutLayerNothingIsShown()
{
    PosToastHost host;
    {
        QObject layer;
        host.attachLayer(&layer);
        host.show(QStringLiteral("Shown"));
        QVERIFY(host.showing());
    }
    // The layer went away; a new toast still removes the old one.
    host.show(QStringLiteral("Nowhere"));
    QVERIFY(!host.showing());
    QCOMPARE(host.serial(), 0);
}

void TestToastHost::staleDismissLeavesTheCurrentToast()
{
    PosToastHost host;
    QObject layer;
    host.attachLayer(&layer);
    host.show(QStringLiteral("Old"));
    const int old = host.serial();
    host.show(QStringLiteral("New"));
    host.dismiss(old);
    QCOMPARE(host.message(), QStringLiteral("New"));
    QSignalSpy spy(&host, &PosToastHost::changed);
    host.dismiss(host.serial());
    QVERIFY(!host.showing());
    QCOMPARE(spy.count(), 1);
}

void TestToastHost::errorToastShowsTheUserFacingText_data()
{
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("state error prefix") << "Bad state: Cart is empty." << "Cart is empty.";
    QTest::newRow("technical") << "TypeError: null check" << "Something went wrong. Please try again.";
}

void TestToastHost::errorToastShowsTheUserFacingText()
{
    QFETCH(QString, thrown);
    QFETCH(QString, shown);
    PosToastHost host;
    QObject layer;
    host.attachLayer(&layer);
    host.showError(std::make_exception_ptr(std::runtime_error(thrown.toStdString())));
    QVERIFY(host.isError());
    QCOMPARE(host.duration(), PosToastHost::defaultDurationMs);
    QCOMPARE(host.message(), shown);

    // The same from QML, with a JS Error whose text form is "Error: ...".
    QJSEngine engine;
    const QJSValue error = engine.evaluate(QStringLiteral("new Error('Cart is empty.')"));
    host.showError(error);
    QCOMPARE(host.message(), QStringLiteral("Cart is empty."));
}

QTEST_GUILESS_MAIN(TestToastHost)
#include "tst_toast_host.moc"
