/*
 * Checks how a printer failure or status becomes something the app can act on: issue words read
 * from message text, the sentence and label shown for them, whether printing has to stop, and
 * which kind of failure an exception is. Most tests are tables: a _data slot fills the rows and Qt
 * Test runs the slot of the same name once per row. Inputs are built in memory, so no printer or
 * server takes part. The issue words are shared by several tables, so a renamed word has to change
 * in each of them.
 */
#include <QtTest>

#include "services/pos_api.h"
#include "services/printing/print_skipped.h"
#include "services/printing/printer_health.h"
#include "utils/pos_errors.h"

namespace {

// make_exception_ptr captures the error without a throw and catch, which gives the classifiers the
// same kind of handle that std::current_exception() returns inside a handler.
std::exception_ptr stateError(const QString &text)
{
    return std::make_exception_ptr(PosStateError(text));
}

// Sets only the two fields that the blocking and label rules are tested with; the other fields
// keep their defaults.
PrinterHealth healthOf(PrinterHealthState state, const QStringList &issues)
{
    PrinterHealth health;
    health.state = state;
    health.issues = issues;
    return health;
}

} // namespace

class TestPrinterHealth : public QObject
{
    Q_OBJECT

private slots:
    // The lists are compared as a whole, so the order of the words and the absence of duplicates
    // are part of what each row checks.
    void issuesFromMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("issues");
        QTest::newRow("cover and jam") << "Printer cover open, paper jam" << QStringList{"cover_open", "jam"};
        // A failure without text still yields one word, so it can't be mistaken for a printer with
        // no issue.
        QTest::newRow("empty") << "" << QStringList{"attention"};
        QTest::newRow("bluetooth empty roll") << "Printer paper roll is finished. Load paper and retry."
                                              << QStringList{"paper_out"};
        // One match does not end the search: the empty reason gives paper_out and the low reason
        // adds paper_low after it.
        QTest::newRow("cups reasons") << "media-empty-error, media-low" << QStringList{"paper_out", "paper_low"};
        // Matching ignores case, and a stopped queue is reported with the same word as a paused
        // one, so this text ends as two words rather than three.
        QTest::newRow("offline and stopped, each once") << "OFFLINE: not responding; queue stopped, paused"
                                                         << QStringList{"offline", "paused"};
        QTest::newRow("door") << "Door open" << QStringList{"cover_open"};
        QTest::newRow("refusing queue") << "Printer queue \"K\" is not accepting jobs" << QStringList{"rejecting"};
    }
    void issuesFromMessage()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, issues);
        QCOMPARE(PrinterHealth::issuesFromErrorMessage(message), issues);
    }

    // The sentence is picked by severity, not by position: {"jam", "paper_out"} gives the paper
    // text although jam comes first. statusLabel(), tested further down, does it the other way and
    // takes the first issue.
    void messageForIssues_data()
    {
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("message");
        QTest::newRow("paper out wins") << QStringList{"jam", "paper_out"} << ""
                                        << QString::fromUtf8("Paper out \u2014 load paper and clear the printer error.");
        QTest::newRow("low") << QStringList{"paper_low"} << "" << QString::fromUtf8("Paper is low \u2014 refill soon.");
        QTest::newRow("cover") << QStringList{"cover_open", "jam"} << "" << "Printer cover is open.";
        QTest::newRow("jam") << QStringList{"jam"} << "" << QString::fromUtf8("Paper jam \u2014 clear the path and try again.");
        QTest::newRow("offline") << QStringList{"missing", "offline"} << ""
                                 << QString::fromUtf8("Printer is offline \u2014 check power and cable.");
        // The message parser above turns "stopped" into "paused", but a list that holds "stopped"
        // itself must still lead to the queue sentence.
        QTest::newRow("stopped") << QStringList{"stopped"} << ""
                                 << QString::fromUtf8("Printer queue is paused \u2014 resume it in system printer settings.");
        QTest::newRow("supply") << QStringList{"supply"} << "" << "Printer supply is low or empty.";
        // "missing" has no sentence of its own, so without a fallback the generic one is used;
        // next to "offline", as two rows above this one in the offline case, the offline sentence
        // wins.
        QTest::newRow("missing alone") << QStringList{"missing"} << "" << "Printer needs attention.";
        QTest::newRow("fallback") << QStringList{"attention"} << "Check it" << "Check it";
    }
    void messageForIssues()
    {
        QFETCH(QStringList, issues);
        QFETCH(QString, fallback);
        QFETCH(QString, message);
        // An empty cell in the fallback column stands for no fallback given, so rows with "" pass
        // std::nullopt and not an empty string.
        const std::optional<QString> given = fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback);
        QCOMPARE(PrinterHealth::messageForIssues(issues, given), message);
    }

    void blocksPrinting_data()
    {
        // The enum travels as an int because Qt Test requires a cell's type to match its column
        // exactly; blocksPrinting() casts it back.
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("attention, paper low") << int(PrinterHealthState::attention) << QStringList{"paper_low"} << false;
        // The blocking word is second in the list, so a check that looked only at the first issue
        // would fail here.
        QTest::newRow("attention, paper out") << int(PrinterHealthState::attention)
                                              << QStringList{"attention", "paper_out"} << true;
        // Issues are weighed even when the state says ready. This is the one row where printing is
        // blocked while hasIssue() is false.
        QTest::newRow("ready but offline") << int(PrinterHealthState::ready) << QStringList{"offline"} << true;
        QTest::newRow("attention, queue paused") << int(PrinterHealthState::attention) << QStringList{"paused"} << true;
        QTest::newRow("attention, queue refusing") << int(PrinterHealthState::attention) << QStringList{"rejecting"}
                                                   << true;
        // An unsupported status check must not stop printing, in contrast to none, notPrintable,
        // error and missing below, which block with no issue listed at all.
        QTest::newRow("unsupported") << int(PrinterHealthState::unsupported) << QStringList{} << false;
        QTest::newRow("ready") << int(PrinterHealthState::ready) << QStringList{} << false;
        QTest::newRow("none") << int(PrinterHealthState::none) << QStringList{} << true;
        QTest::newRow("not printable") << int(PrinterHealthState::notPrintable) << QStringList{} << true;
        QTest::newRow("error") << int(PrinterHealthState::error) << QStringList{} << true;
        QTest::newRow("missing") << int(PrinterHealthState::missing) << QStringList{} << true;
    }
    void blocksPrinting()
    {
        QFETCH(int, state);
        QFETCH(QStringList, issues);
        QFETCH(bool, blocks);
        const PrinterHealth health = healthOf(static_cast<PrinterHealthState>(state), issues);
        QCOMPARE(health.blocksPrinting(), blocks);
        // hasIssue() depends on the state alone. For "unsupported" it is true although nothing
        // blocks, so the two answers can't stand in for each other.
        QCOMPARE(health.hasIssue(), health.state != PrinterHealthState::ready);
    }

    // One failure through all five classifiers.
    void classifiers_data()
    {
        // A QVariant lets one column hold either a word or a number, and classifiers() chooses the
        // exception type from it.
        QTest::addColumn<QVariant>("kind"); // "state", "skipped" or a server status (0: none)
        QTest::addColumn<QString>("text");
        // One digit per classifier, so "01000" means only isKotNotReady() said yes. The digits are
        // independent and more than one may be 1.
        QTest::addColumn<QString>("expected"); // disabled, notReady, missing, disconnected, paperOut as 0/1

        QTest::newRow("skipped, any text") << QVariant("skipped") << "whatever" << "10000";
        // For server errors the status counts as well as the text: with 401, 403 or 500 these
        // phrases do not mean that printing is disabled, while the same text as in the 401 row
        // does with 404.
        QTest::newRow("403 no printable content") << QVariant(403) << "No printable content" << "00000";
        QTest::newRow("401 nothing to print") << QVariant(401) << "Nothing to print: KOT printing disabled" << "00000";
        QTest::newRow("500 no print object") << QVariant(500) << "No print object" << "00000";
        QTest::newRow("404 disabled kot") << QVariant(404) << "Nothing to print: KOT printing disabled" << "10000";
        // An API error without a status is judged by its text, so the phrase that is ignored with
        // 500 counts here.
        QTest::newRow("no status, no print object") << QVariant(0) << "No print object in answer" << "10000";
        QTest::newRow("receipts disabled") << QVariant("state") << "Customer and counter receipts are disabled for POS."
                                           << "10000";
        QTest::newRow("nothing to print, not disabled") << QVariant("state") << "Nothing to print for receipt" << "00000";
        QTest::newRow("kot slips not ready") << QVariant("state") << "No KOT slips to print." << "01000";
        // Two classifiers claim this text, so code that tests them one after the other gets a
        // result that depends on its order.
        QTest::newRow("kot no printable content") << QVariant("state") << "KOT has no printable content."
                                                  << "11000";
        QTest::newRow("kot not available yet") << QVariant("state") << "Order not available yet" << "01000";
        QTest::newRow("no receipt printer") << QVariant("state") << "No receipt printer selected." << "00100";
        QTest::newRow("configure printer") << QVariant("state") << "Please configure a printer" << "00100";
        QTest::newRow("printer missing") << QVariant("state") << "Printer missing" << "00100";
        QTest::newRow("not connected") << QVariant("state") << "Printer not connected" << "00010";
        QTest::newRow("bluetooth connect message")
            << QVariant("state")
            << "Could not connect to Bluetooth printer \"P\". Keep the printer powered on and nearby, then try again."
            << "00010";
        QTest::newRow("offline queue") << QVariant("state") << "Queue is offline" << "00010";
        QTest::newRow("device not found") << QVariant("state") << "Device not found" << "00010";
        // Only the paper digit is set: running out of paper must not also read as a missing or
        // disconnected printer.
        QTest::newRow("paper out") << QVariant("state") << "Printer paper roll is finished. Load paper and retry."
                                   << "00001";
        QTest::newRow("write failed") << QVariant("state") << "printer write failed: broken pipe" << "00000";
    }
    void classifiers()
    {
        QFETCH(QVariant, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        std::exception_ptr error;
        // The words have to be tested before the number, because toInt() gives 0 for "state" and
        // "skipped" too and would send them to the branch without a status.
        if (kind.toString() == u"state")
            error = stateError(text);
        else if (kind.toString() == u"skipped")
            error = std::make_exception_ptr(PrintSkipped(text));
        else if (kind.toInt() == 0)
            error = std::make_exception_ptr(PosApiException(text));
        else
            error = std::make_exception_ptr(PosApiException(text, kind.toInt()));
        // Joins the five answers in the order of the expected column, so a failed comparison shows
        // all of them at once, for example "11000" against "01000".
        const QString got = QString::number(int(isPrintingDisabled(error))) + QString::number(int(isKotNotReady(error)))
            + QString::number(int(isPrinterMissing(error))) + QString::number(int(isPrinterDisconnected(error)))
            + QString::number(int(isPrinterPaperOut(error)));
        QCOMPARE(got, expected);
    }

    void classifiersTakeAnyThrownObject()
    {
        // The text decides here, not the type: a standard exception with a known phrase is
        // classified like the app's own errors.
        const std::exception_ptr plain = std::make_exception_ptr(std::runtime_error("Printer not connected"));
        QVERIFY(isPrinterDisconnected(plain));
        // An int carries no message, so the classifiers have to answer false and not let the
        // rethrown value escape.
        const std::exception_ptr odd = std::make_exception_ptr(42);
        QVERIFY(!isPrinterDisconnected(odd));
        QVERIFY(!isPrintingDisabled(odd));
        // Rethrowing a null exception_ptr is undefined behaviour, so a null one must be answered
        // with false before any rethrow.
        QVERIFY(!isPrinterMissing(std::exception_ptr()));
    }

    // Each state's label; an attention health reads the label of its first issue.
    void labels_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<QString>("label");
        using S = PrinterHealthState;
        QTest::newRow("unsupported") << int(S::unsupported) << QStringList{} << "Unsupported";
        QTest::newRow("none") << int(S::none) << QStringList{} << "Not selected";
        // Issues matter to the label only in the attention state; here paper_out is present and
        // the label still follows the state.
        QTest::newRow("missing, issues ignored") << int(S::missing) << QStringList{"paper_out"} << "Disconnected";
        QTest::newRow("not printable") << int(S::notPrintable) << QStringList{} << "Needs setup";
        QTest::newRow("ready") << int(S::ready) << QStringList{} << "Ready";
        QTest::newRow("error") << int(S::error) << QStringList{"offline"} << "Error";
        QTest::newRow("attention, no issues") << int(S::attention) << QStringList{} << "Needs attention";
        QTest::newRow("first issue wins") << int(S::attention) << QStringList{"cover_open", "paper_low"} << "Cover open";
        // The words match exactly: "PAPER_OUT" in capitals and the unknown "smoke" both fall back
        // to the general label, and "paused" and "stopped" share one.
        const QList<std::pair<const char *, const char *>> words{
            {"paper_out", "Paper out"}, {"paper_low", "Paper low"}, {"jam", "Paper jam"},
            {"offline", "Offline"},     {"paused", "Paused"},       {"stopped", "Paused"},
            {"supply", "Supply low"},   {"missing", "Not found"},   {"attention", "Needs attention"},
            {"PAPER_OUT", "Needs attention"}, {"smoke", "Needs attention"}};
        for (const auto &[word, label] : words)
            QTest::addRow("issue %s", word) << int(S::attention) << QStringList{word} << label;
    }
    void labels()
    {
        QFETCH(int, state);
        QFETCH(QStringList, issues);
        QFETCH(QString, label);
        QCOMPARE(healthOf(static_cast<PrinterHealthState>(state), issues).statusLabel(), label);
    }

    // Passing nullopt means two things in copyWith(): state and issues keep their old value, while
    // message and checkedAt are cleared. An old message therefore can't outlive the check it
    // belonged to.
    void copyWithKeepsStateAndIssuesButNeverTheMessage()
    {
        PrinterHealth health = healthOf(PrinterHealthState::attention, {"paper_low"});
        health.config = UsbPrinterConfig::smartpos(QStringLiteral("Counter"));
        health.message = QStringLiteral("Paper low");
        health.checkedAt = QDateTime::fromSecsSinceEpoch(1000);
        health.testPrint = true;

        // The source has testPrint set, so the false passed here shows that the flag is taken from
        // the argument and not carried over. The config has no argument and stays.
        const PrinterHealth kept = health.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
        QCOMPARE(kept.state, PrinterHealthState::attention);
        QCOMPARE(kept.issues, QStringList{"paper_low"});
        QCOMPARE(kept.config, health.config);
        QCOMPARE(kept.message, std::nullopt);
        QCOMPARE(kept.checkedAt, std::nullopt);
        QVERIFY(!kept.testPrint);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const PrinterHealth changed =
            health.copyWith(PrinterHealthState::ready, QStringList{}, QStringLiteral("Ready"), now, true);
        QCOMPARE(changed.state, PrinterHealthState::ready);
        QVERIFY(changed.issues.isEmpty());
        QCOMPARE(changed.message, QStringLiteral("Ready"));
        QCOMPARE(changed.checkedAt, now);
        QVERIFY(changed.testPrint);
        QCOMPARE(changed.config, health.config);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPrinterHealth)
#include "tst_printer_health.moc"
