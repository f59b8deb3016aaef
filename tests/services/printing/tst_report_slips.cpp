/*
 * Drives thermal report printing end to end: a fake HTTP server answers the report request, a
 * loopback printer collects the bytes, and the tests compare the returned error, the report types
 * asked for and the lines on paper. init() rebuilds server and printer and saves the printer's
 * configuration before a test runs, so a test has only to call answerByType() and then print().
 * Other tests call the report_slip layout functions directly and check how long item names wrap at
 * 48 and 32 columns. An empty error string means the slip was printed.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/report_slip_layout.h"
#include "services/printing/thermal_text_encoder.h"
#include "support/fake_pos_server.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

namespace {

// Shared by the handler in answerByType() and the lookup in requestedTypes(); the two must name
// the same path or the recorded types come back empty.
const QByteArray reportPath = "/api/v1/pos/reports/thermal-print";

// Replies per requested type; a type without an entry gets a 404.
using Replies = QHash<QString, FakeReply>;

// Returns the whole reply, with the report document still under "data". A missing fixture aborts
// the run through qFatal, because an empty object would show up later as a confusing layout
// mismatch.
QJsonObject itemWiseReply()
{
    // The path is joined at compile time, so KOVRA_TESTS_SOURCE_DIR has to be a string literal.
    // The file is then found whatever the working directory is.
    QFile file(QStringLiteral(KOVRA_TESTS_SOURCE_DIR "/services/printing/fixtures/item_wise_report.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("item-wise fixture missing");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Malformed JSON, or JSON whose top level is not an object, gives an empty object without any
// message. A typo in a test's literal therefore surfaces as a failed comparison.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The "text" of every text command, in order.
QStringList textsOf(const QJsonArray &commands)
{
    QStringList out;
    for (const QJsonValue &command : commands) {
        // The comparison is case-sensitive, so a command that still says "TEXT" is left out of the
        // list.
        if (command.toObject().value("type").toString() == u"text")
            out << command.toObject().value("text").toString();
    }
    return out;
}

// Whether the job prints that line (the text and its line feed).
bool printsLine(const QByteArray &job, const QString &line)
{
    // The match is tied to the line feed at the end but not to the start of the line: "TOTAL"
    // would also be found in "DAY TOTAL". Leading blanks in the argument do count, which is how an
    // indented continuation line is checked.
    return job.contains(line.toLatin1() + '\n');
}

} // namespace

// Lets Replies be a column type in replies_data() and be read back with QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Replies)

class TestReportSlips : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Server and printer are replaced by init() before each test function and each data row, so
    // recorded requests, connections and jobs start from zero.
    std::unique_ptr<FakePosServer> server;
    std::unique_ptr<LoopbackPrinter> printer;
    PosSession session;

    // The handler captures the replies by value because it runs later, during print(), when the
    // temporary passed in by the test is already gone.
    void answerByType(const Replies &replies)
    {
        server->setHandler("GET", reportPath, [replies](const RecordedRequest &request) {
            return replies.value(request.queryValue("type"), FakeReply::json(404, QJsonObject{{"message", "Unknown report"}}));
        });
    }

    // Lists the types in the order the server recorded them, which shows both how many names were
    // tried and where the search stopped.
    QStringList requestedTypes() const
    {
        QStringList out;
        for (const RecordedRequest &request : server->requestsTo("GET", reportPath))
            out << request.queryValue("type");
        return out;
    }

    // Waits until fetching and printing have ended and returns the error text. Both dates are the
    // same day, and requestCarriesOnlyItsHeaders() expects exactly that day in the query.
    QString print(const QString &type)
    {
        return posWait(errorOf(PosReceiptPrinterIo::printThermalReport("2026-12-14", "2026-12-14", server->url(),
                                                                        session, type)));
    }

private slots:
    // Qt Test treats this slot as set-up and not as a test. Slots ending in _data supply the rows
    // for the slot of the same name.
    void init();
    void wrapsItemNames_data();
    void wrapsItemNames();
    void laidOutLinesKeepTheirCommand();
    void linesThatAreNoItems_data();
    void linesThatAreNoItems();
    void wordWrap_data();
    void wordWrap();
    void replies_data();
    void replies();
    void requestCarriesOnlyItsHeaders();
    void staffSlipFromRows();
    void transportFailuresPassOn();
    void narrowItemReportReachesThePrinter();
    void foldedNamesKeepTheFigures();
    void rowTextCannotDriveThePrinter();
};

// The order matters: preferences are renewed before the printer is saved, and the URL is read
// after listen(). A QVERIFY that fails here makes Qt Test skip the test function itself.
void TestReportSlips::init()
{
    QVERIFY(preferences.renew());
    server = std::make_unique<FakePosServer>();
    QVERIFY(server->listen());
    printer = std::make_unique<LoopbackPrinter>();
    UsbPrinterStorage::save(loopbackPrinterConfig(printer->port()));
    session.serverUrl = server->url();
    session.token = QStringLiteral("tok-1");
    // These two ids come back as the texts "3" and "9" in the headers checked by
    // requestCarriesOnlyItsHeaders().
    session.restaurantId = 3;
    session.branchId = 9;
}

// At 48 columns the name starts after 6 characters and the quantity ends in column 38. "Hyderabadi
// Chicken Dum Biryani" is 30 characters, so it ends in column 36 and leaves one blank before the
// quantity. "Paneer Butter Masala with Garlic" would need 32, so it breaks before "Garlic".
void TestReportSlips::wrapsItemNames_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("expected");
    // Complete names that fit stay as the server printed them; cut ones get
    // their full names from the rows (by code, else by position).
    QTest::newRow("48 columns") << 48 << QStringList{
        "ITEM-WISE SALES",
        "14-12-2026 to 14-12-2026",
        "Code  Description                  Qty    Amount",
        "P101  Paneer Butter Masala with      2    640.00",
        "      Garlic Naan",
        "D202  Dal Makhani                    5  1,250.00",
        "B303  Hyderabadi Chicken Dum Biryani 1    899.00",
        "      Family Pack",
        "4040  Masala Chai                   12    360.00",
        "X9    Chef's Special Thali (Veg)     3  1,050.00",
        "Z77   Gulab Jamun with Vanilla Ice   4    200.00",
        "      Cream",
        "#5    Comp meal (staff)            1      0.00",
        "C1    Filter Coffee                2      40.5",
    };
    // On narrow paper the name starts after 5 characters and the quantity ends in column 23.
    // "Chef's Special" takes 14 characters and fits; with "Thali" it would not, although the full
    // name fits at 48. The last two lines are not recognised as items and stay as the server laid
    // them out, wider than 32.
    QTest::newRow("32 columns") << 32 << QStringList{
        "ITEM-WISE SALES",
        "14-12-2026 to 14-12-2026",
        "Code Description    Qty   Amount",
        "P101 Paneer Butter    2   640.00",
        "     Masala with",
        "     Garlic Naan",
        "D202 Dal Makhani      5 1,250.00",
        "B303 Hyderabadi       1   899.00",
        "     Chicken Dum",
        "     Biryani Family",
        "     Pack",
        "4040 Masala Chai     12   360.00",
        "X9   Chef's Special   3 1,050.00",
        "     Thali (Veg)",
        "Z77  Gulab Jamun      4   200.00",
        "     with Vanilla",
        "     Ice Cream",
        "#5    Comp meal (staff)            1      0.00",
        "C1    Filter Coffee                2      40.5",
    };
}

void TestReportSlips::wrapsItemNames()
{
    QFETCH(int, width);
    QFETCH(QStringList, expected);
    const QJsonObject document = itemWiseReply().value("data").toObject();
    const QJsonArray commands = document.value("commands").toArray();
    const QJsonArray out = report_slip::wrapLongReportItemNames(document, commands, width);
    QCOMPARE(textsOf(out), expected);
    // The printed lines, which share their commands, print as the commands one by one.
    const PrintObjectExecutor executor;
    // The comparison is made on printer bytes, since layOutReportItemNames() groups lines into
    // commands differently and its JSON cannot be compared with that of wrapLongReportItemNames().
    QCOMPARE(posWait(executor.buildBytes(report_slip::layOutReportItemNames(document, commands, width))),
             posWait(executor.buildBytes(out)));
    // Non-text commands pass unchanged and in place.
    QCOMPARE(out.last().toObject(), commands.last().toObject());
    for (const QJsonValue &command : out) {
        const QString text = command.toObject().value("text").toString();
        // The "#5" and "C1" lines are exempt from the width check because they pass through
        // unchanged, even where they are wider than the paper.
        if (command.toObject().value("type").toString() == u"text" && !text.startsWith(u'#') && !text.startsWith("C1"))
            QVERIFY2(text.size() <= width, qPrintable(text));
    }
}

// Checks that a line split in two keeps the other properties of its command. The input type is
// "TEXT" in capitals, so the type is matched without regard to case and written back as "text".
void TestReportSlips::laidOutLinesKeepTheirCommand()
{
    const QJsonObject document = object(R"({"rows": [{"code": "A1", "name": "Masala dosa with coconut chutney"}]})");
    const QJsonObject styled{{"type", "TEXT"}, {"text", "A1   Masala dosa w...  2    90.00"}, {"style", "bold"}};
    QJsonObject extra = styled;
    extra.insert("size", 2);
    // The second variant adds a "size" key to show that further keys are carried along too.
    for (const QJsonObject &command : {styled, extra}) {
        const QJsonArray wide = report_slip::wrapLongReportItemNames(document, QJsonArray{command}, 48);
        QCOMPARE(textsOf(wide), (QStringList{"A1   Masala dosa with  2    90.00", "     coconut chutney"}));
        for (const QJsonValue &line : wide) {
            // Every output line, the continuation included, must equal the original command except
            // for type, align and text. The bold style therefore survives at 48 columns.
            QJsonObject expected = command;
            expected.insert("type", "text");
            expected.insert("align", "left");
            expected.insert("text", line.toObject().value("text"));
            QCOMPARE(line.toObject(), expected);
        }
        // The line is 33 characters long, one more than this paper holds. Here the style falls
        // back to "normal" while the size is kept; for the variant without a size, both sides are
        // undefined and compare equal.
        const QJsonArray narrow = report_slip::wrapLongReportItemNames(document, QJsonArray{command}, 32);
        QCOMPARE(narrow.first().toObject().value("style").toString(), QString("normal"));
        QCOMPARE(narrow.first().toObject().value("size"), command.value("size"));
    }
}

// The lines resemble items but break the expected shape, for example with one decimal in the
// amount where items have two, or with a blank before the code.
void TestReportSlips::linesThatAreNoItems_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("number sign in the code") << "#12  Staff meal        1    10.00";
    QTest::newRow("one decimal") << "A1   Coffee            2     40.5";
    QTest::newRow("double blank in the name") << "A1   Masala  Dosa      2    90.00";
    QTest::newRow("leading blank") << " A1  Coffee            2    40.00";
    QTest::newRow("three words") << "TOTAL                  24  4,399.00";
    QTest::newRow("name too close to the quantity") << "A1 Tea 2 9.00";
}

void TestReportSlips::linesThatAreNoItems()
{
    QFETCH(QString, line);
    // The row offers a longer name for code A1, yet even the lines that start with A1 must come
    // back untouched.
    const QJsonObject document = object(R"({"rows": [{"code": "A1", "name": "Coffee with a much longer name"}]})");
    const QJsonArray commands{QJsonObject{{"type", "text"}, {"text", line}}};
    QCOMPARE(report_slip::wrapLongReportItemNames(document, commands, 48), commands);
}

// Outer blanks are dropped before measuring: "  Masala Chai " has 14 characters but 11 without
// them, so it fits in 12.
void TestReportSlips::wordWrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "  Masala Chai " << 12 << QStringList{"Masala Chai"};
    QTest::newRow("at the last blank") << "Paneer Butter Masala" << 14 << QStringList{"Paneer Butter", "Masala"};
    QTest::newRow("no blank: hard break") << "Supercalifragilistic" << 8 << QStringList{"Supercal", "ifragili", "stic"};
    // Breaking at the blank would leave 1 character of 9 on the first line, so the word is cut at
    // the full width instead. In the next row a break that leaves 3 of 6 is accepted.
    QTest::newRow("blank too early: hard break") << "A verylongword" << 9 << QStringList{"A verylon", "gword"};
    QTest::newRow("blank runs collapse at the cut") << "Tea    with   milk" << 6 << QStringList{"Tea", "with", "milk"};
}

void TestReportSlips::wordWrap()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(report_slip::wrapWords(text, width), lines);
}

// A type may be known to the server under several names. "requested" lists the names that must be
// tried, in order; a row has either an error or a printed line, and the other column is empty.
void TestReportSlips::replies_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("printed"); // a line on the paper when it printed

    const FakeReply commands = FakeReply::json(200, object(R"({"data": {"commands": [
        {"type": "text", "text": "STAFF WISE"}, {"type": "cut"}]}})"));
    // "staff" has no entry and gets the default 404, so the second name is asked and its reply is
    // printed.
    QTest::newRow("404 moves on") << "staff" << Replies{{"staff_wise", commands}}
                                  << QStringList{"staff", "staff_wise"} << QString() << "STAFF WISE";
    // The second name would have delivered a printable report, so the row fails if a 401 were
    // treated like an unknown name.
    QTest::newRow("401 stops") << "voids"
                               << Replies{{"voids", FakeReply::json(401, object(R"({"message": "Unauthenticated."})"))},
                                                            {"voids_and_cancellations", commands}}
                               << QStringList{"voids"} << "Unauthenticated." << QString();
    // The first two names get the 404 "Unknown report"; the third gets a 422 with its own text,
    // and that last text is the one returned.
    QTest::newRow("every name unknown: the last message")
        << "voids"
        << Replies{{"cancellations", FakeReply::json(422, object(R"({"errors": {"type": ["Unknown type cancellations"]}})"))}}
        << QStringList{"voids", "voids_and_cancellations", "cancellations"} << "Unknown type cancellations" << QString();
    // With no message to quote, the error is built from the status code.
    QTest::newRow("500 without a body") << "sales_summary"
                                        << Replies{{"sales_summary", FakeReply::raw(500)}}
                                        << QStringList{"sales_summary"} << "Failed to fetch report (500)" << QString();
    // "detail" comes first both as written and when sorted, so this row passes only if "type" is
    // given preference.
    QTest::newRow("message list prefers type")
        << "tax" << Replies{{"tax", FakeReply::json(403, object(R"({"message": {"detail": "x", "type": "No access"}})"))}}
        << QStringList{"tax"} << "No access" << QString();
    // The server's first message is the one it wrote first, not the first in sorted order.
    QTest::newRow("errors in written order")
        << "tax"
        << Replies{{"tax", FakeReply::raw(422, R"({"errors": {"date_to": ["Date to is before date from."],
                                                                 "date_from": ["Date from is invalid."]}})",
                                          "application/json")}}
        << QStringList{"tax"} << "Date to is before date from." << QString();
    // The reply is raw text because QJsonObject sorts its keys and would lose the written order.
    // The empty "reason" is skipped and the list under "scope" gives its first entry; sorted order
    // would have returned "Ask a manager".
    QTest::newRow("message map in written order")
        << "tax"
        << Replies{{"tax", FakeReply::raw(403, R"({"message": {"reason": "", "scope": ["Reports are off for this branch"],
                                                                  "detail": "Ask a manager"}})",
                                          "application/json")}}
        << QStringList{"tax"} << "Reports are off for this branch" << QString();
    // The top level is a bare array, and its entries are used as commands. The capital "CUT" is
    // accepted as well.
    QTest::newRow("array of commands") << "sales_summary"
                                       << Replies{{"sales_summary", FakeReply::raw(200,
                                              R"([{"type": "init"}, {"type": "text", "text": "DAY TOTAL"}, {"type": "CUT"}])",
                                              "application/json")}}
                                       << QStringList{"sales_summary"} << QString() << "DAY TOTAL";
    // The array holds rows, and a staff report builds its own slip from them. Name and amount are
    // spread over the full width: 4 + 36 blanks + 8 = 48.
    QTest::newRow("array of rows for staff")
        << "staff" << Replies{{"staff", FakeReply::raw(200, R"([{"staff_name": "Asha", "sales": "1,200.00"}])",
                                                 "application/json")}}
        << QStringList{"staff"} << QString() << "Asha                                    1,200.00";
    // The row has both a name and an amount and is still refused, since this report type prints
    // from commands alone.
    QTest::newRow("rows of another report do not print")
        << "order_type" << Replies{{"order_type", FakeReply::json(200, object(R"({"rows": [{"name": "Dine in", "amount": 5}]})"))}}
        << QStringList{"order_type"} << "Report has no printable content." << QString();
    QTest::newRow("voids rows without name or amount")
        << "voids" << Replies{{"voids", FakeReply::json(200, object(R"({"data": {"voids": [{"reason": "x"}, {"status": "y"}]}})"))}}
        << QStringList{"voids"} << "Report has no printable content." << QString();
    // A 200 reply that cannot be parsed ends in the same message as a report with nothing to
    // print.
    QTest::newRow("body that is no JSON") << "category"
                                          << Replies{{"category", FakeReply::raw(200, "<html>", "text/html")}}
                                          << QStringList{"category"} << "Report has no printable content." << QString();
    // The byte A3 is the pound sign in Latin-1 but not valid UTF-8 on its own, so the charset in
    // the header has to be honoured. The literal is split after \xa3 because the 5 would otherwise
    // be read as part of the hex escape.
    QTest::newRow("latin-1 body") << "sales_summary"
                                  << Replies{{"sales_summary", FakeReply::raw(200,
                                         QByteArray("{\"commands\": [{\"type\": \"text\", \"text\": \"Tips \xa3""5\"}]}"),
                                         "application/json; charset=ISO-8859-1")}}
                                  << QStringList{"sales_summary"} << QString() << "Tips GBP 5";
}

void TestReportSlips::replies()
{
    QFETCH(QString, type);
    QFETCH(Replies, replies);
    QFETCH(QStringList, requested);
    QFETCH(QString, error);
    QFETCH(QString, printed);
    answerByType(replies);
    QCOMPARE(print(type), error);
    QCOMPARE(requestedTypes(), requested);
    if (printed.isEmpty()) {
        // No connection at all may have been opened, so a failed report does not even feed blank
        // paper.
        QCOMPARE(printer->connections(), 0);
        return;
    }
    // The sender can finish before the loopback printer has collected the job, hence the polling
    // comparison.
    QTRY_COMPARE(printer->jobs().size(), 1);
    QVERIFY2(printsLine(printer->jobs().first(), printed), printer->jobs().first().toHex(' ').constData());
}

// Checks the query and headers of a plain request, then the two cases in which something is
// missing.
void TestReportSlips::requestCarriesOnlyItsHeaders()
{
    answerByType({{"sales_summary", FakeReply::json(200, object(R"({"commands": [{"type": "text", "text": "x"}]})"))}});
    QCOMPARE(print("sales_summary"), QString());
    const RecordedRequest request = server->lastRequest();
    QCOMPARE(request.queryValue("date_from"), QString("2026-12-14"));
    QCOMPARE(request.queryValue("date_to"), QString("2026-12-14"));
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(request.header("x-restaurant-id"), QByteArray("3"));
    QCOMPARE(request.header("x-branch-id"), QByteArray("9"));
    QCOMPARE(request.header("accept"), QByteArray("application/json"));
    // Header names are case-insensitive, so they are lowered before the test. Any "x-" header
    // other than the two ids fails, which keeps further identifiers from being sent along
    // unnoticed.
    for (const auto &[name, value] : request.headers)
        QVERIFY2(!name.toLower().startsWith("x-") || name.toLower() == "x-restaurant-id" || name.toLower() == "x-branch-id",
                 name.constData());

    // Empty dates are left out; without a saved printer nothing is asked.
    server->clear();
    QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printThermalReport("", "", server->url(), session, "sales_summary"))),
             QString());
    QVERIFY(!server->lastRequest().query.hasQueryItem("date_from"));
    UsbPrinterStorage::save(std::nullopt);
    // Requests are cleared again so that the count below covers only the attempt without a
    // printer. The handler outlives clear(), as the successful print after the first one shows.
    server->clear();
    QCOMPARE(print("sales_summary"), QString("No receipt printer selected."));
    QCOMPARE(server->requestCount(), 0);
}

// The first two names get a 404, so the slip comes from the third. The rows use different keys for
// the same things: name or staff, amount or total.
void TestReportSlips::staffSlipFromRows()
{
    answerByType({{"staff_sales", FakeReply::json(200, object(R"({"data": {"document": {"title": "Staff sales", "rows": [
        {"name": "Asha", "amount": "1,200.00", "orders": "14 orders"},
        {"staff": "Ravi", "total": 300, "reason": "Ravi"},
        {"status": "ignored"}]}}})"))}});
    QCOMPARE(print("staff"), QString());
    QCOMPARE(requestedTypes(), (QStringList{"staff", "staff_wise", "staff_sales"}));
    QTRY_COMPARE(printer->jobs().size(), 1);
    const QByteArray job = printer->jobs().first();
    // The reply names no paper width, and the slip is laid out for 48 columns.
    const QByteArray divider(48, '-');
    QVERIFY(job.contains("STAFF SALES\n"));
    // The search starts at the title, so that "rows" marks the divider below it. The positions
    // that follow are compared to prove the order of the lines, not just their presence.
    const qsizetype rows = job.indexOf(divider + "\n", job.indexOf("STAFF SALES\n"));
    QVERIFY(rows > 0);
    const QByteArray asha = "Asha" + QByteArray(36, ' ') + "1,200.00\n";
    // The numeric total 300 prints without decimals: 4 + 41 blanks + 3 = 48.
    const QByteArray ravi = "Ravi" + QByteArray(41, ' ') + "300\n";
    QVERIFY(job.indexOf(asha, rows) > 0);
    QVERIFY(job.indexOf("14 orders\n", rows) > job.indexOf(asha, rows));
    QVERIFY(job.indexOf(ravi, rows) > job.indexOf("14 orders\n", rows));
    QCOMPARE(job.count("Ravi"), 1); // a detail equal to the name is not repeated
    // This row has neither a name nor an amount and leaves no trace on the slip.
    QVERIFY(!job.contains("ignored"));
    // Two line feeds must come directly before the cut command.
    QVERIFY(job.contains(QByteArray("\n\n\x1dV", 4)));
}

// The request's and the printer's own failures reach the caller unchanged.
void TestReportSlips::transportFailuresPassOn()
{
    answerByType({{"tax", FakeReply::json(200, object(R"({"commands": [{"type": "text", "text": "TAX"}]})"))}});
    // Nothing listens on this port, so the report is fetched and the connection to the printer is
    // then refused.
    UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
    const QString refused = print("tax");
    QVERIFY2(refused.contains("refused", Qt::CaseInsensitive), qPrintable(refused));
    // A printer failure must not start a search under another report name; one request is all that
    // is made.
    QCOMPARE(requestedTypes(), QStringList{"tax"});

    // The address is kept before closing, since the next call still needs it to reach for the
    // stopped server.
    const QString url = server->url();
    server->close();
    const QString unreachable =
        posWait(errorOf(PosReceiptPrinterIo::printThermalReport("2026-12-14", "2026-12-14", url, session, "tax")));
    QVERIFY(!unreachable.isEmpty());
    // The wording belongs to the network layer and is left open. It must only differ from the text
    // used for HTTP error replies, because here no status was received.
    QVERIFY(!unreachable.contains("Failed to fetch report"));
}

// Takes the wrapping through the whole path: the width "58mm" in the reply must lead to the
// 32-column layout.
void TestReportSlips::narrowItemReportReachesThePrinter()
{
    QJsonObject reply = itemWiseReply();
    // QJsonObject hands out copies, so the changed data has to be inserted back into the reply.
    QJsonObject data = reply.value("data").toObject();
    data.insert("receipt_width", "58mm");
    reply.insert("data", data);
    answerByType({{"item_wise", FakeReply::json(200, reply)}});
    QCOMPARE(print("item_wise"), QString());
    QTRY_COMPARE(printer->jobs().size(), 1);
    const QByteArray job = printer->jobs().first();
    QVERIFY(printsLine(job, "Code Description    Qty   Amount"));
    QVERIFY(printsLine(job, "     Biryani Family"));
    QVERIFY(printsLine(job, QString(32, u'-')));
}

// Names from the server's rows are text on paper: their control bytes can
// neither cut nor open the drawer.
void TestReportSlips::rowTextCannotDriveThePrinter()
{
    // The name carries a cut, a drawer pulse and a DLE sequence, and the reason an initialise
    // command. QStringLiteral takes its length from the literal, so the zero byte does not end the
    // name early.
    answerByType({{"voids", FakeReply::json(200, QJsonObject{{"rows", QJsonArray{QJsonObject{
        {"name", QStringLiteral("Tea\x1dV\x01\x1bp\x00\x19\x10\x04X")}, {"amount", "5.00"},
        {"reason", QStringLiteral("\x1b@reset")}}}}})}});
    QCOMPARE(print("voids"), QString());
    QTRY_COMPARE(printer->jobs().size(), 1);
    const QByteArray job = printer->jobs().first();
    QCOMPARE(job.count(QByteArray("\x1dV", 2)), 1); // the slip's own cut only
    QVERIFY(!job.contains(QByteArray("\x1bp", 2)));
    QCOMPARE(job.count(QByteArray("\x1b@", 2)), 1); // the slip's own init only
    QVERIFY(!job.contains('\x10'));
}

// "ß" prints as "ss": a name that filled its column must not push the figures
// past the paper's width, where they would be cut onto a line of their own.
void TestReportSlips::foldedNamesKeepTheFigures()
{
    // The line has 48 characters as received. Three "ß" become "ss" on paper, which would make it
    // 51, so the layout has to measure the folded text.
    const QJsonObject document = object(R"({"rows": [{"code": "W2", "name": "Weißbier Hefeweizen Große Maß"}]})");
    const QJsonObject command{{"type", "text"}, {"text", QStringLiteral("W2    Weißbier Hefeweizen Große Maß 1     120.00")}};
    for (const int width : {48, 32}) {
        const QStringList texts = textsOf(report_slip::wrapLongReportItemNames(document, QJsonArray{command}, width));
        QVERIFY2(texts.first().startsWith(QStringLiteral("W2")), qPrintable(texts.join('|')));
        QVERIFY2(texts.first().endsWith(QStringLiteral(" 120.00")), qPrintable(texts.join('|')));
        // The width is measured after normalizeText(), because the unfolded length says too little
        // about the space taken on paper.
        for (const QString &text : texts)
            QVERIFY2(ThermalTextEncoder::normalizeText(text).size() <= width, qPrintable(text));
        // The folded spelling must already be in the laid-out text. The lines are joined first
        // because the name may be spread over several of them.
        QVERIFY2(texts.join(' ').contains(QStringLiteral("Weissbier")), qPrintable(texts.join('|')));
    }
}

// Runs the tests with a QCoreApplication: the sockets need an event loop but no display. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReportSlips)
#include "tst_report_slips.moc"
