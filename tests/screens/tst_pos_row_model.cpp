#include <QtTest>

#include "screens/cart/pos_row_model.h"

using namespace std::chrono_literals;

namespace {

// "a" is the row of key a; "a=2" carries the content 2.
QList<QVariantMap> rowsOf(const QStringList &codes)
{
    QList<QVariantMap> rows;
    for (const QString &code : codes)
        rows << QVariantMap{{"key", code.section('=', 0, 0)}, {"text", code.section('=', 1)}};
    return rows;
}

// The rows as codes, a kept row that has gone marked with a trailing "~".
QStringList codesOf(const PosRowModel &model)
{
    QStringList out;
    for (const QVariantMap &row : model.rows()) {
        QString code = row.value("key").toString();
        if (!row.value("text").toString().isEmpty())
            code += '=' + row.value("text").toString();
        out << code + (row.value("leaving").toBool() ? "~" : "");
    }
    return out;
}

} // namespace

// The rows behind the order and table lists: each delegate stays with its
// row, and a held list changes no place until it rests.
class TestPosRowModel : public QObject
{
    Q_OBJECT

private slots:
    void heldRowsKeepTheirPlaces_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<QStringList>("held");    // what a held list shows
        QTest::addColumn<int>("waiting");         // and how many rows it keeps out
        QTest::addColumn<QStringList>("rested");  // and the same list at rest

        QTest::newRow("one above goes") << QStringList{"a", "b", "c"} << QStringList{"b", "c"}
                                        << QStringList{"a~", "b", "c"} << 0 << QStringList{"b", "c"};
        QTest::newRow("re-sorted, one changed") << QStringList{"a", "b", "c"} << QStringList{"c", "b=ready", "a"}
                                                << QStringList{"a", "b=ready", "c"} << 0
                                                << QStringList{"c", "b=ready", "a"};
        QTest::newRow("a new one on top waits") << QStringList{"a", "b"} << QStringList{"n", "a", "b"}
                                                << QStringList{"a", "b"} << 1 << QStringList{"n", "a", "b"};
        QTest::newRow("a new one between waits") << QStringList{"a", "b"} << QStringList{"a", "n", "b"}
                                                 << QStringList{"a", "b"} << 1 << QStringList{"a", "n", "b"};
        QTest::newRow("a new one last comes") << QStringList{"a", "b"} << QStringList{"a", "b", "n"}
                                              << QStringList{"a", "b", "n"} << 0 << QStringList{"a", "b", "n"};
        QTest::newRow("all gone") << QStringList{"a", "b"} << QStringList{} << QStringList{"a~", "b~"} << 0
                                  << QStringList{};
        QTest::newRow("all gone, others came") << QStringList{"a", "b"} << QStringList{"x", "y"}
                                               << QStringList{"a~", "b~", "x", "y"} << 0 << QStringList{"x", "y"};
        QTest::newRow("a key given twice") << QStringList{"a", "b"} << QStringList{"b", "a", "b=2"}
                                           << QStringList{"a", "b", "b=2"} << 0 << QStringList{"b", "a", "b=2"};
    }
    void heldRowsKeepTheirPlaces()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, fresh);
        QFETCH(QStringList, held);
        QFETCH(int, waiting);
        QFETCH(QStringList, rested);

        // At rest the fresh rows apply at once, by key: nothing is reset.
        PosRowModel free({"key", "text"}, PosRowModel::byField("key"));
        free.setRows(rowsOf(shown));
        QSignalSpy resets(&free, &QAbstractItemModel::modelReset);
        free.setRows(rowsOf(fresh));
        QCOMPARE(codesOf(free), rested);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(free.waiting(), 0);

        PosRowModel model({"key", "text"}, PosRowModel::byField("key"));
        model.setQuietTime(30ms);
        model.setRows(rowsOf(shown));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        model.setTouched(true);
        model.setRows(rowsOf(fresh));
        QCOMPARE(codesOf(model), held);
        QCOMPARE(model.waiting(), waiting);
        // Released, the list stays as it is for the quiet time.
        model.setTouched(false);
        QVERIFY(model.held());
        model.setRows(rowsOf(fresh));
        QCOMPARE(codesOf(model), held);
        QCOMPARE(moves.count() + removes.count(), 0);
        // Nothing comes in above or between the rows shown.
        for (const QList<QVariant> &insert : std::as_const(inserts))
            QVERIFY(insert.at(1).toInt() >= shown.size());
        QSignalSpy settled(&model, &PosRowModel::settled);
        QVERIFY(settled.wait(1000));
        QCOMPARE(codesOf(model), rested);
        QCOMPARE(model.waiting(), 0);
    }

    // A list scrolled off its top (no finger on it): rows take their new
    // order; rows that went are removed where they are, but those above the
    // view stay until the top; arrivals above wait, counted exactly; the last
    // rows of a page that waiting arrivals pushed onto the next page stay as
    // they were.
    void awayFromTheTop_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("above"); // rows shown above the view
        QTest::addColumn<bool>("moreAfter");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("waiting");

        const QStringList page{"r10", "r9", "r8", "r7", "r6", "r5", "r4", "r3", "r2", "r1"};
        const QStringList threeNew{"n3", "n2", "n1", "r10", "r9", "r8", "r7", "r6", "r5", "r4"};
        QTest::newRow("one above goes, one in view goes")
            << QStringList{"a", "b", "c", "d"} << 2 << false << QStringList{"b", "d"} << QStringList{"a~", "b", "d"} << 0;
        QTest::newRow("three new push the end of a page off")
            << page << 7 << true << threeNew << page << 3;
        QTest::newRow("three new above a list that is not a page")
            << page << 7 << false << threeNew << page.mid(0, 7) << 3;
        QTest::newRow("one new, one in view goes, one pushed off")
            << QStringList{"a", "b", "c", "d", "e"} << 0 << true << QStringList{"n", "a", "c", "d"}
            << QStringList{"a", "c", "d", "e"} << 1;
        QTest::newRow("a page whose last row went with nothing new")
            << QStringList{"a", "b", "c"} << 1 << true << QStringList{"a", "b"} << QStringList{"a", "b"} << 0;
        QTest::newRow("a new one last comes at once")
            << QStringList{"a", "b"} << 1 << false << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << 0;
        QTest::newRow("re-sorted, one above gone stays after its neighbour")
            << QStringList{"a", "b", "c", "d"} << 2 << false << QStringList{"d", "c=2", "a"}
            << QStringList{"d", "c=2", "a", "b~"} << 0;
        QTest::newRow("re-sorted, one new above waits")
            << QStringList{"a", "b", "c"} << 1 << false << QStringList{"n", "c", "b", "a"} << QStringList{"c", "b", "a"} << 1;
    }
    void awayFromTheTop()
    {
        QFETCH(QStringList, shown);
        QFETCH(int, above);
        QFETCH(bool, moreAfter);
        QFETCH(QStringList, fresh);
        QFETCH(QStringList, kept);
        QFETCH(int, waiting);

        PosRowModel model({"key", "text"}, PosRowModel::byField("key"));
        model.setRows(rowsOf(shown));
        QSignalSpy waitingChanged(&model, &PosRowModel::waitingChanged);
        model.setShownFrom(above);
        model.setAway(true);
        model.setRows(rowsOf(fresh), moreAfter);
        QCOMPARE(codesOf(model), kept);
        QCOMPARE(model.waiting(), waiting);
        // The next poll brings the same: nothing changes, the count stays
        // (a gone row kept above waits for the view to say where it is now).
        model.setRows(rowsOf(fresh), moreAfter);
        if (!kept.join(',').contains('~'))
            QCOMPARE(codesOf(model), kept);
        QCOMPARE(model.waiting(), waiting);
        QCOMPARE(waitingChanged.count(), waiting > 0 ? 1 : 0);

        // Back at the top, the list is what was last set.
        model.setAway(false);
        QCOMPARE(codesOf(model), fresh);
        QCOMPARE(model.waiting(), 0);
    }

    // Asked for (the pill), what waits comes in at once, also within the
    // quiet time after a touch; a finger down keeps it out even at the top.
    void waitingRowsComeWhenAskedOrAtTheTop()
    {
        PosRowModel model({"key", "text"}, PosRowModel::byField("key"));
        model.setQuietTime(10s);
        model.setRows(rowsOf({"a", "b"}));
        model.setAway(true);
        model.setRows(rowsOf({"n", "a", "b"}));
        QCOMPARE(model.waiting(), 1);
        model.setTouched(true);
        model.setTouched(false);
        QVERIFY(model.held());
        model.showWaiting();
        QCOMPARE(codesOf(model), (QStringList{"n", "a", "b"}));
        QCOMPARE(model.waiting(), 0);
        QVERIFY(!model.away());
        QVERIFY(!model.held());

        model.setTouched(true);
        model.setRows(rowsOf({"m", "n", "a", "b"}));
        QCOMPARE(model.waiting(), 1);
        model.setAway(true);
        model.setAway(false);
        QCOMPARE(codesOf(model), (QStringList{"n", "a", "b"}));
        QCOMPARE(model.waiting(), 1);

        // Another list starts with nothing waiting.
        model.replaceRows(rowsOf({"x"}));
        QCOMPARE(model.waiting(), 0);
        QCOMPARE(codesOf(model), QStringList{"x"});
    }

    // A touch within the quiet time starts it again.
    void aNewTouchPutsTheRestOff()
    {
        PosRowModel model({"key", "text"}, PosRowModel::byField("key"));
        model.setQuietTime(80ms);
        model.setRows(rowsOf({"a", "b"}));
        model.setTouched(true);
        model.setRows(rowsOf({"b"}));
        model.setTouched(false);
        QVERIFY(model.held()); // within the quiet time
        model.setTouched(true);
        QTest::qWait(120); // past the quiet time nothing may rest while touched: only time passes
        QCOMPARE(codesOf(model), (QStringList{"a~", "b"}));
        model.setTouched(false);
        QTRY_COMPARE(codesOf(model), QStringList{"b"});
    }
};

QTEST_GUILESS_MAIN(TestPosRowModel)
#include "tst_pos_row_model.moc"
