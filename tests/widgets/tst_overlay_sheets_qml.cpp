// Bottom sheets in the window's overlay host, driven with the mouse: a drag
// down far enough, or a fling, dismisses; a short slow one settles back; a
// sheet that must be answered stays; taps on it keep working. A surface that
// closes by itself takes the tap that was on its way to it.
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
    void aTapMeantForASurfaceThatClosedByItself_data();
    void aTapMeantForASurfaceThatClosedByItself();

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

// A payment arrives and the sheet closes under a tap aimed at its button:
// the tap reaches nothing beneath (the item grid), nor a surface opened at
// once after; a moment later taps reach the screen again. Closed by the
// user's own tap (its button, the barrier), the next tap is the screen's.
void TestOverlaySheetsQml::aTapMeantForASurfaceThatClosedByItself_data()
{
    QTest::addColumn<QString>("closedBy");
    QTest::newRow("itself") << "itself";
    QTest::newRow("itself, another opens") << "itself, another opens";
    QTest::newRow("its button") << "its button";
    QTest::newRow("the barrier") << "the barrier";
}

void TestOverlaySheetsQml::aTapMeantForASurfaceThatClosedByItself()
{
    QFETCH(QString, closedBy);
    PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
    const PosOverlayTapCatch before = presenter->tapCatch();
    presenter->setTapCatch({std::chrono::milliseconds(50), std::chrono::milliseconds(1500)});
    const auto restore = qScopeGuard([presenter, before] {
        QTRY_VERIFY(!presenter->catchingTaps());
        presenter->setTapCatch(before);
    });
    resetScreens();
    QQuickItem *root = load("import QtQuick\nItem {\n"
                            "  MouseArea { objectName: \"itemGrid\"; anchors.fill: parent; property int taps: 0; onClicked: taps++ }\n"
                            "  PosOverlayHost { }\n}\n",
                            QSize(800, 800));
    QVERIFY(root);
    QQmlComponent sheet(engine);
    sheet.setData("import QtQuick\nItem {\n"
                  "  Rectangle { objectName: \"holdAndNew\"; width: 200; height: 60; anchors.centerIn: parent\n"
                  "    MouseArea { anchors.fill: parent; onClicked: Overlays.closeFrom(parent, \"held\") } }\n}\n",
                  QUrl("qrc:/test/QrSheet.qml"));
    QVERIFY2(sheet.isReady(), qPrintable(sheet.errorString()));
    const auto open = [&] {
        presenter->open(PosOverlayForm::dialog, QVariant::fromValue(&sheet), {}, 0, true, {});
        QTRY_VERIFY(find("holdAndNew"));
        QVERIFY(atRest()); // its entrance ran
    };
    open();
    QQuickItem *grid = find("itemGrid");
    const QPoint button = find("holdAndNew")->mapToScene(QPointF(100, 30)).toPoint();

    if (closedBy == u"its button") {
        QTest::mouseClick(window, Qt::LeftButton, {}, button);
    } else if (closedBy == u"the barrier") {
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 20));
    } else {
        QTest::qWait(100); // no tap or key of the user's just before
        presenter->close(presenter->data(presenter->index(0), PosOverlayPresenter::SurfaceIdRole).toInt());
        if (closedBy.contains(u"another"))
            open();
    }
    const bool byItself = closedBy.startsWith(u"itself");
    QCOMPARE(presenter->catchingTaps(), byItself);
    // The tap that was on its way.
    QTest::mouseClick(window, Qt::LeftButton, {}, button);
    QCOMPARE(grid->property("taps").toInt(), byItself ? 0 : 1);
    if (closedBy.contains(u"another")) {
        // The new one took no tap either.
        const QModelIndex last = presenter->index(presenter->count() - 1);
        QVERIFY(!presenter->data(last, PosOverlayPresenter::ClosingRole).toBool());
        presenter->dismiss(presenter->data(last, PosOverlayPresenter::SurfaceIdRole).toInt());
    }
    QTRY_COMPARE(presenter->count(), 0);
    if (byItself) {
        QTRY_VERIFY(!presenter->catchingTaps());
        QTest::mouseClick(window, Qt::LeftButton, {}, button);
        QCOMPARE(grid->property("taps").toInt(), 1);
    }
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

QTEST_MAIN(TestOverlaySheetsQml)
#include "tst_overlay_sheets_qml.moc"
