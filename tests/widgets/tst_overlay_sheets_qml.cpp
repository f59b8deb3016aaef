// Bottom sheets in the window's overlay host, driven with the mouse: a drag
// down far enough, or a fling, dismisses; a short slow one settles back; a
// sheet that must be answered stays; taps on it keep working.
#include <QtTest>

#include <QQmlComponent>

#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"

using Answer = std::optional<std::optional<QVariant>>;

class TestOverlaySheetsQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        content = new QQmlComponent(engine, this);
        content->setData("import QtQuick\nRectangle { objectName: \"sheetBody\"; implicitHeight: 400; color: \"white\"\n"
                         "  property int taps: 0\n"
                         "  MouseArea { objectName: \"sheetButton\"; width: 80; height: 40; onClicked: parent.taps++ }\n}\n",
                         QUrl("qrc:/test/SheetBody.qml"));
        QVERIFY2(content->isReady(), qPrintable(content->errorString()));
    }
    void cleanupTestCase() { stopQml(); }
    void init()
    {
        resetScreens();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(800, 800)));
    }
    void cleanup()
    {
        // A sheet a row left open goes with its host.
        qDeleteAll(made);
        made.clear();
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    }

    void dragDown_data();
    void dragDown();

private:
    QQmlComponent *content = nullptr;
};

void TestOverlaySheetsQml::dragDown_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<bool>("closes");
    // The sheet is 400 px high: half of it is the line.
    QTest::newRow("short and slow settles back") << 120 << 10 << 40 << true << false;
    QTest::newRow("past half its height") << 260 << 10 << 40 << true << true;
    QTest::newRow("a short fling") << 90 << 30 << 8 << true << true;
    QTest::newRow("one that must be answered stays") << 260 << 10 << 40 << false << false;
}

void TestOverlaySheetsQml::dragDown()
{
    QFETCH(int, distance);
    QFETCH(int, step);
    QFETCH(int, stepMs);
    QFETCH(bool, dismissible);
    QFETCH(bool, closes);

    auto answer = std::make_shared<Answer>();
    PosOverlayBarrier barrier;
    barrier.dismissible = dismissible;
    PosOverlayPresenter::instance()->open(PosOverlayForm::bottomSheet, QVariant::fromValue(content), {}, 0, true,
                                          [answer](const std::optional<QVariant> &r) { *answer = r; }, barrier);
    QTRY_VERIFY(find("sheetBody"));
    QQuickItem *body = find("sheetBody");
    // The entrance has ended once the sheet sits on the window's bottom edge.
    QTRY_COMPARE(body->mapToScene(QPointF(0, body->height())).y(), qreal(800));
    const qreal restingTop = body->mapToScene(QPointF(0, 0)).y();
    // Taps still reach a control at the sheet's top, and one on its plain
    // body does not fall through to the barrier.
    tap(find("sheetButton"));
    QTRY_COMPARE(body->property("taps").toInt(), 1);
    tap(body);
    QVERIFY(atRest()); // a closing sheet would be on its way out
    QVERIFY(!answer->has_value());

    QPoint at = body->mapToScene(QPointF(body->width() / 2, 40)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    for (int moved = 0; moved < distance; moved += step) {
        at.ry() += step;
        QTest::mouseMove(window, at, stepMs);
    }
    if (dismissible && !closes) {
        // The sheet follows the pointer while held.
        QTRY_VERIFY(body->mapToScene(QPointF(0, 0)).y() > restingTop + distance / 2);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at, stepMs);

    if (closes) {
        QTRY_VERIFY(answer->has_value());
        QVERIFY(!(*answer)->has_value());
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    } else {
        QTRY_COMPARE(body->mapToScene(QPointF(0, 0)).y(), restingTop);
        QVERIFY(!answer->has_value());
        QCOMPARE(PosOverlayPresenter::instance()->count(), 1);
        PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
        presenter->dismiss(presenter->data(presenter->index(0), PosOverlayPresenter::SurfaceIdRole).toInt());
    }
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

QTEST_MAIN(TestOverlaySheetsQml)
#include "tst_overlay_sheets_qml.moc"
