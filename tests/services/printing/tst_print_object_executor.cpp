/*
 * Turns JSON print payloads into printer bytes and compares them with golden fixtures or with
 * bytes spelt out in the tests. Payloads pass through bytesOf(), which merges nested settings,
 * builds an executor from the merged object and waits for its bytes. The table in commands_data()
 * covers whole outputs, while the later tests pin down single rules on paper width, QR sizes,
 * logos and control characters. The logo test also needs a local server to be listening before the
 * executor fetches the image.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "golden_bytes.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/print_object_executor.h"
#include "services/printing/thermal_logo.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

#include <QBuffer>
#include <QImage>

namespace {

// Malformed JSON gives an empty object and no error, so a typing slip in a literal shows up only
// through the comparison that follows.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Settings and commands are both taken from the merged payload, so a nested print object supplies
// both. The executor is a local that stays alive until posWait() has the finished bytes.
QByteArray bytesOf(const QJsonObject &payload)
{
    const QJsonObject merged = PrintObjectExecutor::payloadFrom(payload);
    const PrintObjectExecutor executor = PrintObjectExecutor::fromPayload(merged);
    return posWait(executor.buildBytes(PrintObjectExecutor::commandsFromPayload(merged)));
}

// The defaults match what the executor uses when a payload names neither paper nor font, so the
// result serves as the expected prefix of such jobs.
QByteArray initBytes(const char *paper = "80mm", const char *font = "medium")
{
    EscPosBuilder builder(ReceiptTypography(paper, font));
    builder.initialize();
    return builder.build();
}

// The size goes in as a raw byte, not as a digit: 6 is appended as 0x06.
QByteArray qrModuleCommand(int size)
{
    return QByteArray::fromHex("1d286b03003143") + char(size);
}

} // namespace

class TestPrintObjectExecutor : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void payloadShapes();
    void qrSymbolSizesComeFromTheEncoder();
    void logoCarriesItsAlignmentInTheRaster();
    void outsideTextNeverBecomesACommand();
};

// Payloads stay as raw text and are parsed in commands(). Each row is tied to a stored fixture by
// name, so changing a payload means its fixture has to change too.
void TestPrintObjectExecutor::commands_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("fixture");
    // The text has 40 characters and a 58 mm line holds 32, so the fixture also fixes how an
    // overlong line is handled.
    QTest::newRow("nested 58 wins over outer 80")
        << QByteArray(R"({"paper": "80mm", "print_object": {"receipt_width": "58",
             "commands": [{"type": "text", "text": "0123456789012345678901234567890123456789"}]}})")
        << "po_nested_58";
    QTest::newRow("paper 112 MM") << QByteArray(R"({"paper": "112 MM", "commands": [{"type": "hr"}]})")
                                  << "po_paper_112";
    QTest::newRow("no paper") << QByteArray(R"({"commands": [{"type": "dotted_line"}]})") << "po_paper_default";
    // Font names are matched by exact case: "Large" falls back to medium, while "large" in the
    // next row is a size of its own.
    QTest::newRow("font Large is medium")
        << QByteArray(R"({"font_size": "Large", "commands": [{"type": "text", "text": "Hi"}]})") << "po_font_Large";
    QTest::newRow("font large") << QByteArray(R"({"font_size": "large", "commands": [{"type": "text", "text": "Hi"}]})")
                                << "po_font_large";
    QTest::newRow("empty text is only init") << QByteArray(R"({"commands": [{"type": "text", "text": ""}, {"type": "init"}]})")
                                             << "po_init_only";
    // The number, string and array among the commands are not objects and must be passed over
    // without stopping the job.
    QTest::newRow("feed") << QByteArray(R"({"commands": [{"type": "feed"}, 7, "x", [1]]})") << "po_feed";
    // "Text" with a capital is as unknown as "beep". A job with no known command gives no bytes at
    // all, not even the initialisation.
    QTest::newRow("unknown type") << QByteArray(R"({"commands": [{"type": "beep"}, {"type": "Text", "text": "a"}]})")
                                  << "po_nothing";
    QTest::newRow("widthTimes gives title")
        << QByteArray(R"({"commands": [{"type": "text", "text": "Big", "options": {"widthTimes": 2}}]})")
        << "po_width_times";
    // Alignment arrives as a word in several spellings, as a number, and inside options; one
    // fixture holds all five lines.
    QTest::newRow("align values")
        << QByteArray(R"({"commands": [{"type": "text", "text": "c", "align": "Center"},
             {"type": "text", "text": "l", "align": "centre"}, {"type": "text", "text": "r", "align": 2},
             {"type": "text", "text": "o", "options": {"align": "right"}},
             {"type": "text", "text": "s", "style": "BOLD"}]})")
        << "po_align";
    // Sets command names against contradicting modes, such as partialCutPaper with mode "full",
    // and gives line counts both as text and as numbers.
    QTest::newRow("cuts") << QByteArray(R"({"commands": [{"type": "cut", "lines": "0"},
             {"type": "partialCutPaper", "mode": "full"}, {"type": "fullCutPaper", "mode": "partial", "lines": 1},
             {"type": "halfCutPaper", "lines": 0}]})")
                          << "po_cuts";
    // Without a limit, one bad line count from the server would run the roll out. Both a numeric
    // string and a number in exponent form are tried.
    QTest::newRow("huge feed is bounded")
        << QByteArray(R"({"commands": [{"type": "feedLine", "lines": "100000"}, {"type": "cut", "lines": 1e9}]})")
        << "po_feed_bounded";
    // The second command gives pin and m together, a pulse time as text, and an off time of 999,
    // which does not fit the single byte the drawer command has for it.
    QTest::newRow("drawer m and on_time")
        << QByteArray(R"({"commands": [{"type": "drawer", "m": 1, "on_time": 100},
             {"type": "openDrawer", "pin": 0, "m": 1, "t1": "7", "off_time": 999}]})")
        << "po_drawer";
    QTest::newRow("row bold") << QByteArray(R"({"commands": [{"type": "row", "left": "Total", "right": "9.00", "style": "Title"}]})")
                              << "po_row";
    QTest::newRow("qr on 80mm") << QByteArray(R"({"commands": [{"type": "qr", "data": "https://example.test/o/1", "align": 1}]})")
                                << "po_qr_80";
    QTest::newRow("qr on 58mm") << QByteArray(R"({"paper": "58", "commands": [{"type": "qr_code", "data": "https://example.test/o/1"},
             {"type": "qr", "data": "   "}]})")
                                << "po_qr_58";
}

void TestPrintObjectExecutor::commands()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, fixture);
    const QJsonObject json = QJsonDocument::fromJson(payload).object();
    // A broken literal would parse to an empty object and give empty bytes, which could pass for
    // the "unknown type" result; this stops it first.
    QVERIFY2(!json.isEmpty(), payload.constData());
    QVERIFY(golden::matches(bytesOf(json), fixture));
}

void TestPrintObjectExecutor::payloadShapes()
{
    // The bytes the table's fixtures hold, stated where they matter.
    QCOMPARE(bytesOf(object(R"({"commands": [{"type": "beep"}]})")), QByteArray());
    QCOMPARE(bytesOf(object(R"({"commands": [{"type": "text", "text": ""}]})")), initBytes());
    QCOMPARE(bytesOf(object(R"({"commands": [{"type": "feed"}]})")), initBytes() + "\n");
    QCOMPARE(bytesOf(object(R"({"font_size": "Large", "commands": [{"type": "init"}]})")), initBytes());
    // The text "0" is read as a number, so the cut follows the initialisation with no feed
    // between.
    QCOMPARE(bytesOf(object(R"({"commands": [{"type": "cut", "lines": "0"}]})")), initBytes() + QByteArray::fromHex("1d5600"));
    // The on time 100 becomes 0x64; the off time is not given and defaults to 0x78, that is 120.
    // fromHex() skips the space.
    QCOMPARE(bytesOf(object(R"({"commands": [{"type": "drawer", "m": 1, "on_time": 100}]})")),
             initBytes() + QByteArray::fromHex("1b700164 78"));
    QVERIFY(bytesOf(object(R"({"commands": [{"type": "qr", "data": "https://example.test/o/1"}]})"))
                .contains(qrModuleCommand(6)));
    // Paper is given here as a number, not a string, and must still select the narrow width and
    // its smaller QR modules.
    QVERIFY(bytesOf(object(R"({"paper": 58, "commands": [{"type": "qr", "data": "https://example.test/o/1"}]})"))
                .contains(qrModuleCommand(4)));

    // The inner width is trimmed and replaces the outer paper as well, while the outer font size
    // survives because the inner object has none.
    const QJsonObject nested = object(R"({"paper": "80mm", "font_size": "small", "print_object":
        {"receipt_width": " 58 ", "commands": [{"type": "hr"}]}})");
    const QJsonObject merged = PrintObjectExecutor::payloadFrom(nested);
    QCOMPARE(merged.value("paper").toString(), QString("58"));
    QCOMPARE(merged.value("receipt_width").toString(), QString("58"));
    // Takes the unmerged payload on purpose: fromPayload() must find the nested width by itself.
    const PrintObjectExecutor executor = PrintObjectExecutor::fromPayload(nested);
    QCOMPARE(executor.typography().paperWidthDots(), 384);
    QCOMPARE(executor.typography().lineWidth(), 32);
    QCOMPARE(executor.fontSize(), QString("small"));
    QCOMPARE(PrintObjectExecutor::commandsFromPayload(merged).size(), 1);
    // A print_object that is not an object is ignored, and the payload comes back unchanged.
    QCOMPARE(PrintObjectExecutor::payloadFrom(object(R"({"print_object": [1]})")), object(R"({"print_object": [1]})"));
    // The camel-case spelling is accepted too, and the array under the inner print_object does not
    // hide the commands beside it.
    QCOMPARE(PrintObjectExecutor::commandsFromPayload(object(R"({"printObject": {"print_object": [], "commands": [{"type": "x"}]}})")).size(), 1);
    QVERIFY(PrintObjectExecutor::commandsFromPayload(object(R"({"commands": "x"})")).isEmpty());
    QCOMPARE(PrintObjectExecutor::fromPayload(object("{}")).paper(), QString("80mm"));
}

void TestPrintObjectExecutor::qrSymbolSizesComeFromTheEncoder()
{
    QCOMPARE(PrintObjectExecutor::qrSymbolModules("https://example.test/o/1"), std::optional<int>(25));
    QCOMPARE(PrintObjectExecutor::qrModuleSizeFor("https://example.test/o/1", 576), 6);
    QCOMPARE(PrintObjectExecutor::qrModuleSizeFor("https://example.test/o/1", 384), 4);
    // A large symbol is held to the paper: over 150 modules on 576 dots gives 3.
    const QByteArray large(2000, 'x');
    // At 151 modules, size 4 would need 604 dots and overrun 576. Size 3 fits even the largest QR
    // symbol, 177 modules, at 531 dots.
    QVERIFY(PrintObjectExecutor::qrSymbolModules(large).value_or(0) > 150);
    QCOMPARE(PrintObjectExecutor::qrModuleSizeFor(large, 576), 3);

    // Must be set before the call that logs, and the test fails if the warning never comes. 3000
    // bytes exceed what a QR symbol can hold, so the command is dropped and only the
    // initialisation remains.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QR command of 3000 bytes left out"));
    const QJsonObject tooLong{{"commands", QJsonArray{QJsonObject{{"type", "qr"}, {"data", QString(3000, u'x')}}}}};
    QCOMPARE(bytesOf(tooLong), initBytes());
}

void TestPrintObjectExecutor::logoCarriesItsAlignmentInTheRaster()
{
    // ThermalLogo keeps state outside the executor, so it is cleared to keep earlier use from
    // affecting this test.
    ThermalLogo::clearForTesting();
    FakePosServer server;
    QVERIFY(server.listen());
    QImage image(100, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.setReply("GET", "/logo.png", FakeReply::raw(200, png, "image/png"));

    // The requested 5000 dots exceed the paper, so the raster below must be held to 576.
    QJsonObject logo{{"type", "logo"}, {"url", server.url() + "/logo.png"}, {"align", "center"},
                     {"max_width_dots", 5000}};
    const QByteArray bytes = bytesOf(QJsonObject{{"commands", QJsonArray{logo, QJsonObject{{"type", "feed"}}}}});
    // Padded to the 576-dot paper (72 bytes a row), four rows, never ESC a 1.
    QVERIFY(bytes.contains(QByteArray::fromHex("1d763000 4800 0400")));
    // Centring is already in the padded raster; a centre command as well would state the alignment
    // twice.
    QVERIFY(!bytes.contains(QByteArray::fromHex("1b6101")));
    QVERIFY(bytes.endsWith("\n"));

    // No reply is set up for this path. A logo that cannot be fetched is left out, and the job
    // still yields its other bytes.
    logo.insert("url", server.url() + "/missing.png");
    const QByteArray without = bytesOf(QJsonObject{{"commands", QJsonArray{logo}}});
    QVERIFY(!without.contains(QByteArray::fromHex("1d7630")));
    QVERIFY(!without.isEmpty());
}

// ESC, GS and DLE in server text reach the paper as "?".
void TestPrintObjectExecutor::outsideTextNeverBecomesACommand()
{
    const QString hostile = QStringLiteral("x\x1b@\x1dV\x01\x10\x04y");
    QJsonArray commands{QJsonObject{{"type", "text"}, {"text", hostile}, {"style", "title"}},
                        QJsonObject{{"type", "text"}, {"text", hostile}},
                        QJsonObject{{"type", "row"}, {"left", hostile}, {"right", hostile}, {"style", "bold"}}};
    const QByteArray bytes = bytesOf(QJsonObject{{"commands", commands}});
    // One from the title, one from the plain text and two from the row, whose left and right sides
    // are both checked.
    QCOMPARE(bytes.count("x?@?V???y"), 4);
    QVERIFY(!bytes.contains('\x10'));
    QVERIFY(!bytes.contains('\x04'));
    QCOMPARE(bytes.count("\x1b@"), 1); // the initialisation only
}

// The application object created here provides the event loop that the waiting and the local
// server depend on.
QTEST_MAIN(TestPrintObjectExecutor)
#include "tst_print_object_executor.moc"
