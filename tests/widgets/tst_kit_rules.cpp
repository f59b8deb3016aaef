/*
 * Pins the breakpoints of the layout rules: functions that turn a width, height or elapsed time
 * into sizes and flags. Each check is a direct call compared with fixed numbers, with no state
 * carried between tests. The table-driven slots place rows around the values where a result
 * changes, so moving a breakpoint past a row fails under that row's name; authLayout() keeps its
 * cases inline and also covers the toast width and dialog margin.
 */
#include <QtTest>

#include <limits>

#include "widgets/pos_kit_rules.h"

class TestKitRules : public QObject
{
    Q_OBJECT

private slots:
    void primaryButtonContent_data();
    void primaryButtonContent();
    void emptyStateSize_data();
    void emptyStateSize();
    void footerStacking_data();
    void footerStacking();
    void slideFadeTimeline_data();
    void slideFadeTimeline();
    void authLayout();
};

void TestKitRules::primaryButtonContent_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("label");
    QTest::addColumn<bool>("badge");
    QTest::addColumn<bool>("compact");
    QTest::newRow("60: icon only") << 60.0 << false << false << true;
    QTest::newRow("72: label") << 72.0 << true << false << true;
    // The label and the badge appear at different widths: 150 px already has the label and the
    // wide padding, but the badge is still missing until the 160 px row.
    QTest::newRow("150: label, no badge") << 150.0 << true << false << false;
    QTest::newRow("160: badge") << 160.0 << true << true << false;
}

void TestKitRules::primaryButtonContent()
{
    QFETCH(qreal, width);
    QFETCH(bool, label);
    QFETCH(bool, badge);
    QFETCH(bool, compact);
    // The second argument says that there is a badge text, so here the width alone decides whether
    // the badge shows.
    const PosPrimaryButtonLayout l = PosKitRules::primaryButtonLayout(width, true);
    QCOMPARE(l.showLabel, label);
    QCOMPARE(l.showBadge, badge);
    QCOMPARE(l.compact, compact);
    QCOMPARE(l.horizontalPadding, compact ? 8.0 : 18.0);
    // Without a badge text there is never a badge.
    QVERIFY(!PosKitRules::primaryButtonLayout(width, false).showBadge);
}

void TestKitRules::emptyStateSize_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<qreal>("circle");
    QTest::addColumn<int>("messageLines");
    QTest::addColumn<bool>("action");
    // Below the smallest row with content, both the message and the action are given up and only a
    // 40 px circle is left.
    QTest::newRow("130 px") << 130.0 << 40.0 << 0 << false;
    QTest::newRow("140 px") << 140.0 << 52.0 << 4 << true;
    QTest::newRow("219 px") << 219.0 << 52.0 << 4 << true;
    // One pixel more than the row above moves to the largest size, so 220 itself belongs to the
    // upper step.
    QTest::newRow("220 px") << 220.0 << 72.0 << 8 << true;
    // A negative height means no limit and must get the full size; compared as a plain number it
    // would fall into the smallest step. Infinity gets the same result.
    QTest::newRow("unbounded") << -1.0 << 72.0 << 8 << true;
    QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity() << 72.0 << 8 << true;
}

void TestKitRules::emptyStateSize()
{
    QFETCH(qreal, height);
    QFETCH(qreal, circle);
    QFETCH(int, messageLines);
    QFETCH(bool, action);
    const PosEmptyStateSize s = PosKitRules::emptyStateSize(height);
    QCOMPARE(s.circle, circle);
    QCOMPARE(s.messageLines, messageLines);
    QCOMPARE(s.showAction, action);
}

void TestKitRules::footerStacking_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("328 px (phone)") << 328.0 << 1.0 << true;
    QTest::newRow("379 px") << 379.0 << 1.0 << true;
    QTest::newRow("380 px") << 380.0 << 1.0 << false;
    QTest::newRow("388 px (420 px panel)") << 388.0 << 1.0 << false;
    QTest::newRow("420 px") << 420.0 << 1.0 << false;
    // The scale counts against the width: 420 / 1.3 is about 323, under the 380 px that fit side
    // by side at scale 1.0, so the same footer now stacks.
    QTest::newRow("420 px at 1.3") << 420.0 << 1.3 << true;
}

void TestKitRules::footerStacking()
{
    QFETCH(qreal, width);
    QFETCH(qreal, scale);
    QFETCH(bool, stacked);
    QCOMPARE(PosKitRules::dialogFooterStacked(width, scale), stacked);
}

void TestKitRules::slideFadeTimeline_data()
{
    QTest::addColumn<qreal>("delay");
    QTest::addColumn<qreal>("elapsed");
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<qreal>("offset");
    QTest::newRow("during the delay") << 80.0 << 79.0 << 0.0 << 16.0;
    QTest::newRow("end of the delay") << 80.0 << 80.0 << 0.0 << 16.0;
    // 210 ms after the delay is half of the 420 ms run. The easing is cubic and slows towards the
    // end: 1 - 0.5^3 = 0.875 opacity, leaving 16 * 0.125 = 2 px of offset.
    QTest::newRow("half way") << 80.0 << 290.0 << 0.875 << 2.0;
    QTest::newRow("in place at 500 ms") << 80.0 << 500.0 << 1.0 << 0.0;
    QTest::newRow("no delay, at start") << 0.0 << 0.0 << 0.0 << 16.0;
}

void TestKitRules::slideFadeTimeline()
{
    QFETCH(qreal, delay);
    QFETCH(qreal, elapsed);
    QFETCH(qreal, opacity);
    QFETCH(qreal, offset);
    const QPointF p = PosKitRules::slideFade(delay, elapsed);
    // x carries the opacity and y the offset. QCOMPARE's tolerance for floating point is relative
    // and so useless against zero; adding 1 to both sides keeps the 0.0 rows comparable.
    QCOMPARE(p.x() + 1, opacity + 1);
    QCOMPARE(p.y() + 1, offset + 1);
}

void TestKitRules::authLayout()
{
    const PosAuthLayout wide = PosKitRules::authLayout(1280, true, 420, false);
    QVERIFY(wide.wide);
    // Allowing the panel is not enough: at 900 px the layout still falls back to one column, and
    // the requested 360 is raised to 400.
    const PosAuthLayout narrow = PosKitRules::authLayout(900, true, 360, false);
    QVERIFY(!narrow.wide);
    QCOMPARE(narrow.padding, 24.0);
    QCOMPARE(narrow.columnWidth, 400.0); // clamped to 400 .. 460 when the panel is allowed
    QVERIFY(!narrow.centerVertically);
    // Without permission for the panel even 1280 px stays narrow, and the requested 520 passes
    // through instead of being held to 460.
    const PosAuthLayout notAllowed = PosKitRules::authLayout(1280, false, 520, false);
    QVERIFY(!notAllowed.wide);
    QCOMPARE(notAllowed.columnWidth, 520.0);
    QVERIFY(notAllowed.centerVertically);
    QCOMPARE(PosKitRules::authLayout(699, true, 420, true).padding, 16.0);
    // A narrow window leaves 32 px free beside the toast (400 - 368); a wide one is capped at 420.
    QCOMPARE(PosKitRules::toastMaxWidth(400), 368.0);
    QCOMPARE(PosKitRules::toastMaxWidth(1280), 420.0);
    // The wider margin starts at exactly 420 px.
    QCOMPARE(PosKitRules::dialogSideMargin(419), 16.0);
    QCOMPARE(PosKitRules::dialogSideMargin(420), 28.0);
}

QTEST_GUILESS_MAIN(TestKitRules)
#include "tst_kit_rules.moc"
