/*
 * Drives the overlay presenter from C++ as a list model, with a bare QQuickItem as host and no QML
 * loaded. A request to open becomes a row on a later event loop turn; closing, dismissing or
 * detaching the host then passes a result to the caller's handler, and the row goes at once or
 * after release. In Answer the outer optional tells whether the handler ran and the inner one
 * whether it got a value. The sizing rules are static functions, checked from tables without a
 * presenter.
 */
#include <QtTest>

#include <QQuickItem>

#include <stdexcept>

#include "widgets/pos_overlay_presenter.h"

using Answer = std::optional<std::optional<QVariant>>;

class TestOverlayPresenter : public QObject
{
    Q_OBJECT

private slots:
    void formFollowsWindowWidth_data();
    void formFollowsWindowWidth();
    void sidePanelWidth_data();
    void sidePanelWidth();
    void mobileSheetHeight_data();
    void mobileSheetHeight();
    void keyboardContentHeight_data();
    void keyboardContentHeight();
    void opensOneTurnLaterAndAnswersOnce();
    void dismissAndBarrierAnswerNothing();
    void withoutHostNothingOpens();
    void aScreenGoneBeforeTheSurfaceOpensGetsNothing();
    void detachingTheHostAnswersOpenSurfaces();
    void failingHandlerDoesNotEscape();
};

namespace {
struct Fixture
{
    // The host gets its size before it is attached; the width decides between panel and sheet in
    // openOverlay.
    explicit Fixture(qreal width)
    {
        host.setWidth(width);
        host.setHeight(800);
        presenter.attachHost(&host);
    }
    // Declared before the presenter so that it is destroyed after it: the presenter was given a
    // pointer to this item.
    QQuickItem host;
    PosOverlayPresenter presenter;
};

QString formOfRow(const PosOverlayPresenter &p, int row)
{
    return p.data(p.index(row), PosOverlayPresenter::FormRole).toString();
}
// Surfaces are closed, dismissed and released by this id, not by row number.
int idOfRow(const PosOverlayPresenter &p, int row)
{
    return p.data(p.index(row), PosOverlayPresenter::SurfaceIdRole).toInt();
}
} // namespace

void TestOverlayPresenter::formFollowsWindowWidth_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QString>("form");
    // The switch lies exactly at 960: that width already gives a panel, 959 still a sheet.
    QTest::newRow("959 px") << 959.0 << "sheet";
    QTest::newRow("960 px") << 960.0 << "panel";
    QTest::newRow("1280 px") << 1280.0 << "panel";
    QTest::newRow("400 px") << 400.0 << "sheet";
}

void TestOverlayPresenter::formFollowsWindowWidth()
{
    QFETCH(qreal, width);
    QFETCH(QString, form);
    Fixture f(width);
    // openOverlay picks the form itself, unlike open, which is told it. The empty handler is a
    // valid argument here.
    f.presenter.openOverlay(QStringLiteral("qrc:/x.qml"), {}, 420, true, {});
    QTRY_COMPARE(f.presenter.count(), 1);
    QCOMPARE(formOfRow(f.presenter, 0), form);
}

void TestOverlayPresenter::sidePanelWidth_data()
{
    QTest::addColumn<qreal>("requested");
    QTest::addColumn<qreal>("window");
    QTest::addColumn<qreal>("expected");
    QTest::newRow("below minimum") << 300.0 << 1280.0 << 360.0;
    // The upper bound is 92 % of the window: 1280 × 0.92 = 1177.6.
    QTest::newRow("above 92 %") << 1400.0 << 1280.0 << 1177.6;
    QTest::newRow("within") << 480.0 << 1280.0 << 480.0;
    // Bounds cross below ~391 px: the panel keeps inside the window.
    QTest::newRow("narrow window") << 300.0 << 380.0 << 349.6;
}

void TestOverlayPresenter::sidePanelWidth()
{
    QFETCH(qreal, requested);
    QFETCH(qreal, window);
    QFETCH(qreal, expected);
    // QCOMPARE compares doubles with a relative tolerance, so products such as 1177.6 need not
    // match bit for bit.
    QCOMPARE(PosOverlayPresenter::sidePanelWidth(requested, window), expected);
}

void TestOverlayPresenter::mobileSheetHeight_data()
{
    QTest::addColumn<qreal>("window");
    QTest::addColumn<qreal>("topInset");
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<qreal>("expected");
    // The expected value leaves 8 px free besides the inset: 800 − 24 − 8 = 768, and 768 × 0.97 =
    // 744.96.
    QTest::newRow("800 with 24 inset") << 800.0 << 24.0 << 0.97 << 744.96;
    // Only 180 − 8 = 172 is available. The factor gives 166.84, the 200 minimum would raise that,
    // and the available height caps it at 172.
    QTest::newRow("180 without inset") << 180.0 << 0.0 << 0.97 << 172.0;
    // 150 − 8 = 142 falls below the floor of 160, which wins even though the sheet is then taller
    // than the window.
    QTest::newRow("150 never below 160") << 150.0 << 0.0 << 0.97 << 160.0;
    // The factor gives 202 × 0.5 = 101, raised to 200 because that still fits into 202.
    QTest::newRow("210 keeps 200 minimum") << 210.0 << 0.0 << 0.5 << 200.0;
    QTest::newRow("factor 0.9") << 808.0 << 0.0 << 0.9 << 720.0;
}

void TestOverlayPresenter::mobileSheetHeight()
{
    QFETCH(qreal, window);
    QFETCH(qreal, topInset);
    QFETCH(qreal, factor);
    QFETCH(qreal, expected);
    QCOMPARE(PosOverlayPresenter::mobileSheetHeight(window, topInset, factor), expected);
}

void TestOverlayPresenter::keyboardContentHeight_data()
{
    QTest::addColumn<qreal>("window");
    QTest::addColumn<qreal>("keyboard");
    QTest::addColumn<qreal>("expected");
    QTest::newRow("700 with 300 keyboard") << 700.0 << 300.0 << 400.0;
    // 400 − 300 leaves 100, so the floor of 160 applies.
    QTest::newRow("400 with 300 keyboard") << 400.0 << 300.0 << 160.0;
    QTest::newRow("no keyboard") << 700.0 << 0.0 << 700.0;
}

void TestOverlayPresenter::keyboardContentHeight()
{
    QFETCH(qreal, window);
    QFETCH(qreal, keyboard);
    QFETCH(qreal, expected);
    QCOMPARE(PosOverlayPresenter::keyboardContentHeight(window, keyboard), expected);
}

void TestOverlayPresenter::opensOneTurnLaterAndAnswersOnce()
{
    Fixture f(1280);
    int calls = 0;
    Answer answer;
    f.presenter.open(PosOverlayForm::sidePanel, QStringLiteral("qrc:/x.qml"), {}, 300, true,
                     [&](const std::optional<QVariant> &r) {
                         ++calls;
                         answer = r;
                     });
    // Not during the caller's own turn.
    QCOMPARE(f.presenter.count(), 0);
    QTRY_COMPARE(f.presenter.count(), 1);
    // The requested 300 has gone through the side panel minimum of 360 by the time the row shows
    // it.
    QCOMPARE(f.presenter.data(f.presenter.index(0), PosOverlayPresenter::PanelWidthRole).toReal(), 360.0);

    QQuickItem container;
    // Must come after container: as its QObject child on the stack, inner has to be destroyed
    // first, or container would try to delete it.
    QQuickItem inner(&container);
    inner.setParentItem(&container);
    const int id = idOfRow(f.presenter, 0);
    // Registering an item gives the row a delegate, which is why closing below only marks the row
    // instead of removing it.
    f.presenter.registerSurface(id, &container);
    // Only container is registered, so the presenter has to find the surface from an item nested
    // inside it.
    f.presenter.closeFrom(&inner, QStringLiteral("chosen"));
    // The first answer wins: this close and the dismiss after it reach the handler no more, and
    // calls stays at 1.
    f.presenter.close(id, QStringLiteral("again"));
    f.presenter.dismiss(id);
    QCOMPARE(calls, 1);
    QCOMPARE(*answer, std::optional<QVariant>(QStringLiteral("chosen")));
    // The row stays for the exit transition until the host releases it.
    QCOMPARE(f.presenter.count(), 1);
    QVERIFY(f.presenter.data(f.presenter.index(0), PosOverlayPresenter::ClosingRole).toBool());
    f.presenter.release(id);
    QCOMPARE(f.presenter.count(), 0);
}

void TestOverlayPresenter::dismissAndBarrierAnswerNothing()
{
    Fixture f(800);
    Answer answer;
    f.presenter.open(PosOverlayForm::dialog, QStringLiteral("qrc:/x.qml"), {}, 0, true,
                     [&](const std::optional<QVariant> &r) { answer = r; });
    QTRY_COMPARE(f.presenter.count(), 1);
    f.presenter.dismiss(idOfRow(f.presenter, 0));
    QVERIFY(answer.has_value());
    QVERIFY(!answer->has_value());
    // Without a delegate there is no exit to wait for.
    QCOMPARE(f.presenter.count(), 0);
}

void TestOverlayPresenter::withoutHostNothingOpens()
{
    PosOverlayPresenter presenter;
    Answer answer;
    presenter.openOverlay(QStringLiteral("qrc:/x.qml"), {}, 420, true,
                          [&](const std::optional<QVariant> &r) { answer = r; });
    // Even with no host the handler runs, with an empty result, so a caller is not left waiting.
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->has_value());
    QCOMPARE(presenter.count(), 0);
}

// The screen's state goes in the turn between asking and opening: nothing
// opens on a pointer to it, and the caller hears nothing.
void TestOverlayPresenter::aScreenGoneBeforeTheSurfaceOpensGetsNothing()
{
    Fixture f(800);
    QList<Answer> answers(2);
    auto *screen = new QObject;
    QObject stays;
    // The map holds a plain pointer, which does not turn null when the object is deleted, so the
    // presenter must notice the deletion itself.
    const QVariantMap gone{{QStringLiteral("state"), QVariant::fromValue(screen)},
                           {QStringLiteral("title"), QStringLiteral("Bill")}};
    f.presenter.open(PosOverlayForm::bottomSheet, QStringLiteral("qrc:/x.qml"), gone, 0, true,
                     [&answers](const std::optional<QVariant> &r) { answers[0] = r; });
    // A second request whose object lives on shows that only the one with the deleted object is
    // dropped.
    f.presenter.openOverlay(QStringLiteral("qrc:/y.qml"), {{QStringLiteral("state"), QVariant::fromValue(&stays)}},
                            420, true, [&answers](const std::optional<QVariant> &r) { answers[1] = r; });
    // Deleted before the event loop runs again, while both requests are still pending.
    delete screen;
    QTRY_COMPARE(f.presenter.count(), 1);
    QVERIFY(answers[0].has_value() && !answers[0]->has_value());
    QCOMPARE(f.presenter.data(f.presenter.index(0), PosOverlayPresenter::ContentRole).toString(),
             QStringLiteral("qrc:/y.qml"));
    QVERIFY(!answers[1].has_value());
}

void TestOverlayPresenter::detachingTheHostAnswersOpenSurfaces()
{
    Fixture f(1280);
    QList<Answer> answers(2);
    for (int i = 0; i < 2; ++i)
        f.presenter.open(PosOverlayForm::dialog, QStringLiteral("qrc:/x.qml"), {}, 0, true,
                         [&answers, i](const std::optional<QVariant> &r) { answers[i] = r; });
    QTRY_COMPARE(f.presenter.count(), 2);
    // Answers the first surface with 7 before the detach, which must then answer only the second
    // and leave that 7 alone.
    f.presenter.close(idOfRow(f.presenter, 0), 7);
    f.presenter.detachHost(&f.host);
    QCOMPARE(f.presenter.count(), 0);
    QCOMPARE(*answers[0], std::optional<QVariant>(7));
    QVERIFY(answers[1].has_value() && !answers[1]->has_value());
}

void TestOverlayPresenter::failingHandlerDoesNotEscape()
{
    Fixture f(800);
    f.presenter.open(PosOverlayForm::bottomSheet, QStringLiteral("qrc:/x.qml"), {}, 0, true,
                     [](const std::optional<QVariant> &) { throw std::runtime_error("handler failed"); });
    QTRY_COMPARE(f.presenter.count(), 1);
    // Has to be set before the close that logs it; the test also fails if this warning never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, "Overlay result handler failed: handler failed");
    f.presenter.close(idOfRow(f.presenter, 0), true);
    // The row is removed although its handler threw.
    QCOMPARE(f.presenter.count(), 0);
}

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestOverlayPresenter)
#include "tst_overlay_presenter.moc"
