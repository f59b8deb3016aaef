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
        QTest::addColumn<QStringList>("rested");  // and the same list at rest

        QTest::newRow("one above goes") << QStringList{"a", "b", "c"} << QStringList{"b", "c"}
                                        << QStringList{"a~", "b", "c"} << QStringList{"b", "c"};
        QTest::newRow("re-sorted, one changed") << QStringList{"a", "b", "c"} << QStringList{"c", "b=ready", "a"}
                                                << QStringList{"a", "b=ready", "c"} << QStringList{"c", "b=ready", "a"};
        QTest::newRow("a new one on top") << QStringList{"a", "b"} << QStringList{"n", "a", "b"}
                                          << QStringList{"a", "b", "n"} << QStringList{"n", "a", "b"};
        QTest::newRow("all gone") << QStringList{"a", "b"} << QStringList{} << QStringList{"a~", "b~"}
                                  << QStringList{};
        QTest::newRow("a key given twice") << QStringList{"a", "b"} << QStringList{"b", "a", "b=2"}
                                           << QStringList{"a", "b", "b=2"} << QStringList{"b", "a", "b=2"};
    }
    void heldRowsKeepTheirPlaces()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, fresh);
        QFETCH(QStringList, held);
        QFETCH(QStringList, rested);

        // At rest the fresh rows apply at once, by key: nothing is reset.
        PosRowModel free({"key", "text"}, PosRowModel::byField("key"));
        free.setRows(rowsOf(shown));
        QSignalSpy resets(&free, &QAbstractItemModel::modelReset);
        free.setRows(rowsOf(fresh));
        QCOMPARE(codesOf(free), rested);
        QCOMPARE(resets.count(), 0);

        PosRowModel model({"key", "text"}, PosRowModel::byField("key"));
        model.setQuietTime(30ms);
        model.setRows(rowsOf(shown));
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        model.setTouched(true);
        model.setRows(rowsOf(fresh));
        QCOMPARE(codesOf(model), held);
        // Released, the list stays as it is for the quiet time.
        model.setTouched(false);
        QVERIFY(model.held());
        model.setRows(rowsOf(fresh));
        QCOMPARE(codesOf(model), held);
        QCOMPARE(moves.count() + removes.count(), 0);
        QSignalSpy settled(&model, &PosRowModel::settled);
        QVERIFY(settled.wait(1000));
        QCOMPARE(codesOf(model), rested);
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
