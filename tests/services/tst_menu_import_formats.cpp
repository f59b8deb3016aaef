// The menu import's pure rules and file formats: the file rule, the retry delay,
// the spreadsheet rows, CSV and workbook, the dictation grammar and the outlet reader.
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include "services/menu_import/menu_import_retry_delay.h"
#include "services/menu_import/menu_spreadsheet_export.h"
#include "services/menu_import/voice_menu.h"
#include "services/menu_import/zomato_menu.h"
#include "services/pos_api.h"
#include "services/speech/pos_speech.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"
#include "support/zip_entries.h"
#include "utils/menu_import_file_rule.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// Text that does not parse gives an empty object without any error, so a typing mistake in a
// sample shows up only as a failed comparison.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Every cell of the sheet as "A1=n:12" (number) or "A1=s:text" (inline text).
QStringList sheetCells(const QByteArray &sheet)
{
    // The reader walks the sheet once. A cell's reference and type sit on its opening tag, while
    // the value comes in a child element, so both are remembered until the value is reached.
    QStringList cells;
    QXmlStreamReader xml(sheet);
    QString ref;
    QString kind;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"c") {
            ref = xml.attributes().value(QStringLiteral("r")).toString();
            // Only inline strings count as text. A cell with any other type, or none, is reported
            // as a number.
            kind = xml.attributes().value(QStringLiteral("t")) == QStringLiteral("inlineStr") ? QStringLiteral("s") : QStringLiteral("n");
        } else if (xml.name() == u"v" || xml.name() == u"t") {
            // readElementText also moves past the closing tag. A cell without a value element adds
            // no entry at all, which the cell counts in the tests rely on.
            cells << ref + u'=' + kind + u':' + xml.readElementText();
        }
    }
    // Malformed XML leaves an extra entry, so it breaks both the count and the comparison instead
    // of looking like a short sheet.
    if (xml.hasError())
        cells << QStringLiteral("ERROR ") + xml.errorString();
    return cells;
}

// Splits at CRLF only, so a bare line feed inside a quoted cell stays within its record. The CRLF
// closing the last record leaves an empty string at the end of the list.
QStringList csvLines(const QByteArray &csv)
{
    return QString::fromUtf8(csv).split(QStringLiteral("\r\n"));
}

// Taken from the exporter's own column list, so these tests check the cells under the header and
// not the wording of the header.
const QString header = MenuSpreadsheetExport::columns().join(u',');

// Puts a parsed list into one line that can be compared and read in a failure message. A dash
// marks a line without a price, which is not the same as a price of 0.
QString describe(const QList<VoiceMenuLine> &lines)
{
    QStringList parts;
    for (const VoiceMenuLine &line : lines)
        parts << line.category + " / " + line.name + " / "
                     + (line.price ? QString::number(*line.price) : QStringLiteral("-"));
    return parts.join(QStringLiteral("; "));
}

// Dishes always carry a price, so this form needs no dash. Note that number() keeps six
// significant digits.
QString describe(const QList<ZomatoDish> &dishes)
{
    QStringList parts;
    for (const ZomatoDish &dish : dishes)
        parts << dish.category + " / " + dish.name + " / " + QString::number(dish.price);
    return parts.join(QStringLiteral("; "));
}

// A recogniser that answers as the test scripts it.
class ScriptedRecognizer : public SpeechRecognizer
{
public:
    // The answer initialize() will give. Set it to false before the object is handed over, to act
    // out a refused microphone.
    bool ready = true;
    bool listening = false;
    // Counts calls, so that a test can tell that listening was really ended.
    int stops = 0;
    // Empty until listen() has run. Calling it earlier would throw, so the tests wait for the
    // listening flag first.
    ResultHandler onResult;
    ErrorHandler onError;

    QCoro::Task<bool> initialize(ErrorHandler errors, StatusHandler) override
    {
        onError = std::move(errors);
        const bool answer = ready;
        co_return answer;
    }
    QCoro::Task<void> listen(SpeechListenOptions, ResultHandler results) override
    {
        // The handler is stored before the flag is raised, so whoever sees listening as true can
        // already call onResult.
        onResult = std::move(results);
        listening = true;
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        ++stops;
        listening = false;
        co_return;
    }
    bool isListening() const override { return listening; }
};

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. Only the outlet fetches use a server, and that is a local fake.
class TestMenuImportFormats : public QObject
{
    Q_OBJECT

private slots:
    void fileRule_data();
    void fileRule();
    void retryDelay_data();
    void retryDelay();

    void rowsByOptions_data();
    void rowsByOptions();
    void rowsNeedCategories();
    void csvBytes();
    void excelReadBack();
    void numberTexts_data();
    void numberTexts();
    void changedCopyKeepsItsOwnCells();

    void dictation_data();
    void dictation();
    void dictationCsv();
    void dictationDeliversOnce();

    void outletTarget_data();
    void outletTarget();
    void outletWalk_data();
    void outletWalk();
    void outletFetch();
    void outletDeepPage();
    void outletTricklingPage();
};

void TestMenuImportFormats::fileRule_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<bool>("accepts");
    QTest::newRow("empty list takes anything") << "menu.docx" << QStringList{} << true;
    // Entries of the accepted list are cleaned before matching: blanks, a leading dot and upper
    // case do not matter, and jpg stands for jpeg.
    QTest::newRow("jpg and jpeg are one type") << "Menu.jpeg" << QStringList{" .JPG "} << true;
    // The extension is translated to its MIME type, so a list that holds only MIME types still
    // accepts the file.
    QTest::newRow("MIME type through the table") << "menu.PDF" << QStringList{"application/pdf"} << true;
    QTest::newRow("unknown extension, MIME list") << "menu.doc" << QStringList{"application/pdf"} << false;
    // Without a dot, the whole name is taken as the extension.
    QTest::newRow("name without a dot") << "pdf" << QStringList{"pdf"} << true;
    QTest::newRow("other extension refused") << "menu.csv" << QStringList{"pdf", ".xlsx"} << false;
}

void TestMenuImportFormats::fileRule()
{
    QFETCH(QString, file);
    QFETCH(QStringList, accepted);
    QFETCH(bool, accepts);
    QCOMPARE(acceptsMenuImportFile(file, accepted), accepts);
    // These two checks do not depend on the row. A known extension wins over the fallback type
    // given by the caller, whatever its case; an unknown one gets the fallback unchanged.
    QCOMPARE(PosApi::menuImportContentType("menu.XLSX", "x/y"),
             QByteArray("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    QCOMPARE(PosApi::menuImportContentType("menu.docx", "x/y"), QByteArray("x/y"));
}

void TestMenuImportFormats::retryDelay_data()
{
    QTest::addColumn<int>("kind"); // 0 api status, 1 timeout, 2 no reply, 3 format error
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("retryAfter");
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("delay"); // -1: none
    // The server's own waiting time wins, here 7 seconds, and the attempt number plays no part.
    QTest::newRow("429 with retry-after") << 0 << 429 << 7 << 3 << 7;
    // Without a waiting time from the server, a 429 gets a fixed 45 seconds instead of the short
    // first step of the other errors.
    QTest::newRow("429 without") << 0 << 429 << 0 << 1 << 45;
    QTest::newRow("404") << 0 << 404 << 0 << 1 << -1;
    // The wait starts at 3 seconds and doubles per attempt: 3, 6, 12, 24. It then stays at 24, as
    // attempt 9 shows.
    QTest::newRow("503 #1") << 0 << 503 << 0 << 1 << 3;
    QTest::newRow("503 #2") << 0 << 503 << 0 << 2 << 6;
    QTest::newRow("503 #3") << 0 << 503 << 0 << 3 << 12;
    QTest::newRow("503 #4") << 0 << 503 << 0 << 4 << 24;
    QTest::newRow("503 #9") << 0 << 503 << 0 << 9 << 24;
    // Attempt 0 is raised to 1, so it waits 3 seconds and not half of that.
    QTest::newRow("503 #0 counts as 1") << 0 << 503 << 0 << 0 << 3;
    QTest::newRow("408") << 0 << 408 << 0 << 1 << 3;
    // Time-outs and lost connections follow the same doubling steps as server errors.
    QTest::newRow("time-out #2") << 1 << 0 << 0 << 2 << 6;
    QTest::newRow("closed connection") << 2 << 0 << 0 << 1 << 3;
    // A reply that cannot be read gets no retry, just like a 404: there is no delay at all, which
    // is different from a delay of 0.
    QTest::newRow("format error") << 3 << 0 << 0 << 1 << -1;
}

void TestMenuImportFormats::retryDelay()
{
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(int, retryAfter);
    QFETCH(int, attempt);
    QFETCH(int, delay);
    std::exception_ptr error;
    // The function under test takes an exception_ptr, so the numbers of the row are turned into
    // real exceptions of the matching type.
    if (kind == 0)
        error = std::make_exception_ptr(PosApiException("x", status, std::chrono::seconds(retryAfter)));
    else if (kind == 1)
        error = std::make_exception_ptr(PosTimeoutError("slow"));
    else if (kind == 2)
        error = std::make_exception_ptr(PosApiException::noReply("closed", PosTransportError::ConnectionClosed));
    else
        error = std::make_exception_ptr(JsonFormatError("bad"));
    const std::optional<std::chrono::seconds> got = menuImportRetryDelay(error, attempt);
    // -1 stands for "no retry" in the table, since the column is a plain int.
    QCOMPARE(got ? int(got->count()) : -1, delay);
}

void TestMenuImportFormats::rowsByOptions_data()
{
    QTest::addColumn<QByteArray>("menu");
    // The five flags, in order: keep inactive categories, keep unavailable items and variants,
    // write variants, write modifiers, write a row for a category left without items.
    QTest::addColumn<QList<bool>>("options");
    QTest::addColumn<QStringList>("rows"); // category|item|variant|modifier|option

    // "no" is one of the texts read as false, so the category counts as inactive.
    const QByteArray inactive = R"({"categories":[{"name":"Old","is_active":"no","items":[
        {"name":"A","price":1},{"name":"B","price":2}]}]})";
    QTest::newRow("inactive category skipped") << inactive << QList<bool>{false, false, false, false, false}
                                               << QStringList{};
    QTest::newRow("inactive category kept") << inactive << QList<bool>{true, false, false, false, false}
                                            << QStringList{"Old|A|||", "Old|B|||"};
    // The number 0 and the text "false" both mean unavailable, but the match is case-sensitive:
    // "False" does not, so item C stays in the results below.
    const QByteArray unavailable = R"({"categories":[{"name":"Gone","items":[{"name":"A","is_available":0},
        {"name":"B","is_available":"false"}]},{"name":"Kept","is_available":"False","items":[{"name":"C","is_available":"False"}]}]})";
    // Both items of "Gone" are filtered out, and with the last flag off the category disappears
    // with them.
    QTest::newRow("unavailable items, no empty categories")
        << unavailable << QList<bool>{false, false, false, false, false} << QStringList{"Kept|C|||"};
    QTest::newRow("empty category row")
        << unavailable << QList<bool>{false, false, false, false, true} << QStringList{"Gone||||", "Kept|C|||"};

    // Curry names its modifier by id, while Rice carries its own copy with options. The list at
    // the end holds both and one more, "Loose", that no item uses.
    const QByteArray full = R"({"categories":[{"name":"Mains","items":[
        {"name":"Curry","price":10,"variants":[{"name":"Small","price":8},{"name":"Large","is_available":false}],
         "modifier_ids":[7]},
        {"name":"Rice","modifiers":[{"id":"9","name":"Sides","options":[{"name":"Raita"},{"name":"Salad"},{"name":"Papad"}]}]}]}],
        "modifiers":[{"id":7,"name":"Spice"},{"id":9,"name":"Sides"},{"id":11,"name":"Loose","options":[{"name":"One"}]}]})";
    QTest::newRow("all off") << full << QList<bool>{false, false, false, false, false}
                             << QStringList{"Mains|Curry|||", "Mains|Rice|||"};
    // Spice has no options and still gets one row with the option left blank. Sides is not
    // repeated at the end, although the item writes its id as text and the list as a number. Loose
    // is used by no item, so its row has no category or item.
    QTest::newRow("variants and modifiers")
        << full << QList<bool>{false, false, true, true, false}
        << QStringList{"Mains|Curry|||", "Mains|Curry|Small||", "Mains|Curry||Spice|", "Mains|Rice|||",
                       "Mains|Rice||Sides|Raita", "Mains|Rice||Sides|Salad", "Mains|Rice||Sides|Papad",
                       "|||Loose|One"};
    // The second flag covers variants as well as items: Large is unavailable and appears only
    // here.
    QTest::newRow("unavailable variants with the items")
        << full << QList<bool>{false, true, true, false, false}
        << QStringList{"Mains|Curry|||", "Mains|Curry|Small||", "Mains|Curry|Large||", "Mains|Rice|||"};
}

void TestMenuImportFormats::rowsByOptions()
{
    QFETCH(QByteArray, menu);
    QFETCH(QList<bool>, options);
    QFETCH(QStringList, rows);
    // Filled by position, so the order of the fields in MenuExportOptions has to match the order
    // of flags in the table.
    const MenuExportOptions o{options[0], options[1], options[2], options[3], options[4]};
    QStringList got;
    for (const MenuSheetRow &row : MenuSpreadsheetExport::rows(QJsonDocument::fromJson(menu).object(), o)) {
        got << QStringList{row.value("category_name").toString(), row.value("item_name").toString(),
                           row.value("variant_name").toString(), row.value("modifier_name").toString(),
                           row.value("option_name").toString()}
                   .join(u'|');
    }
    QCOMPARE(got, rows);
}

void TestMenuImportFormats::rowsNeedCategories()
{
    try {
        // The result is dropped on purpose: the call has to throw, and QFAIL reports it if it
        // returns.
        MenuSpreadsheetExport::rows(json(R"({"items":[]})"), MenuExportOptions{});
        QFAIL("no failure");
    } catch (const JsonFormatError &error) {
        QCOMPARE(error.message(), QStringLiteral("Menu response does not contain exportable categories."));
    }
    // Defaults fill the sort orders and flags; a variant row has no modifier columns.
    // Qt's JSON reader keeps no difference between 20.0 and 20: a whole JSON number is 20.
    const QList<MenuSheetRow> rows = MenuSpreadsheetExport::rows(
        json(R"({"categories":[{"name":"Tea","items":[{"name":"Chai","price":20.0,"variants":[{"name":"Cup"}]}]}]})"),
        MenuExportOptions{});
    // Skips the header and takes the item's row and its variant's row. The variant repeats the
    // item's cells and adds its own name, sort order 0 and true, while its missing price stays
    // blank.
    QCOMPARE(csvLines(MenuSpreadsheetExport::csv(rows)).mid(1, 2),
             (QStringList{"Tea,0,true,Chai,,20,,,0,true,,,,,,,,,,,,,",
                          "Tea,0,true,Chai,,20,,,0,true,Cup,,0,true,,,,,,,,,"}));
}

void TestMenuImportFormats::csvBytes()
{
    // No rows still give a complete file: the header and its line end.
    QCOMPARE(MenuSpreadsheetExport::csv({}), (header + "\r\n").toUtf8());
    // Text that begins like a formula gets an apostrophe in front, so that a spreadsheet program
    // shows it as text: "-abc", "@home", and " =SUM(A1)" despite its leading blank. "-5" is a
    // valid number and stays as it is. Cells with quotes, commas or line feeds are quoted, and
    // quotes inside them are doubled.
    const QList<MenuSheetRow> rows{
        {{"category_name", "-5"}, {"item_name", "-abc"}, {"item_description", " =SUM(A1)"}, {"price", "12.50"},
         {"category_sort_order", -5}, {"item_type", "say \"hi\", friend"}, {"option_name", "two\nlines"}},
        {{"category_name", "Café"}, {"price", 20.0}, {"is_available", false}, {"variant_price", 12.5},
         {"modifier_min_selections", 1e21}, {"unknown", "ignored"}, {"item_name", "@home"}},
    };
    // Numbers given as double keep their decimal form, 20.0 and 1e+21, while text such as 12.50 is
    // copied unchanged. The key "unknown" belongs to no column and leaves no trace.
    const QByteArray expected = (header + "\r\n"
                                 "-5,-5,,'-abc,' =SUM(A1),12.50,\"say \"\"hi\"\", friend\",,,,,,,,,,,,,,\"two\nlines\",,\r\n"
                                 "Café,,,'@home,,20.0,,,,false,,12.5,,,,,,1e+21,,,,,\r\n")
                                    .toUtf8();
    QCOMPARE(MenuSpreadsheetExport::csv(rows), expected);
    // The file starts with the header itself, without a byte order mark.
    QVERIFY(!MenuSpreadsheetExport::csv(rows).startsWith("\xEF\xBB\xBF"));
}

void TestMenuImportFormats::excelReadBack()
{
    // One row of awkward cells: characters that XML escapes, characters that XML 1.0 forbids
    // (U+0001, U+FFFE, half a surrogate pair), and texts that may or may not be numbers.
    const QList<MenuSheetRow> rows{
        {{"category_name", "=A&B <x> \"q\" it's\x01\t"}, {"category_sort_order", "3"}, {"price", "abc"},
         {"variant_price", " 12.50 "}, {"preparation_time", 20.0}, {"item_sort_order", "0x1F"},
         {"option_price_adjustment", "NaN"}, {"item_name", QString("a") + QChar(0xFFFE) + QChar(0xD800) + "b"}},
    };
    const QList<ZipEntry> entries = readZip(MenuSpreadsheetExport::excel(rows));
    QStringList names;
    for (const ZipEntry &entry : entries) {
        names << entry.name;
        QCOMPARE(entry.method, int(ZIP_CM_DEFLATE));
        // The root element must follow the XML declaration directly, with no line break between
        // them.
        QVERIFY2(entry.bytes.startsWith(
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><"),
                 entry.bytes.left(80).constData());
        QVERIFY(!entry.bytes.contains('\n') || entry.name.endsWith("sheet1.xml"));
    }
    // The position of each part matters to this test, because the checks before and after it
    // address the entries by index.
    QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                 "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"}));
    QVERIFY(entries[2].bytes.contains("r:id=\"rId1\""));
    QVERIFY(entries[2].bytes.contains("name=\"Worksheet\""));
    QVERIFY(entries[1].bytes.contains("relationships/officeDocument\" Target=\"xl/workbook.xml\""));

    const QStringList cells = sheetCells(entries[4].bytes);
    // Two rows of 23 columns. A cell of the data row is found at 23 plus its column index: price
    // is column 5, so F2 is entry 28.
    QCOMPARE(cells.size(), 46);
    QCOMPARE(cells[0], QStringLiteral("A1=s:category_name"));
    QCOMPARE(cells[5], QStringLiteral("F1=s:price")); // the header is never a number
    QCOMPARE(cells[22], QStringLiteral("W1=s:option_is_available"));
    // The control character is dropped, while the tab is allowed in XML and stays. No apostrophe
    // is added as in CSV, because an inline string is not evaluated as a formula.
    QCOMPARE(cells[23], QStringLiteral("A2=s:=A&B <x> \"q\" it's\t"));
    QCOMPARE(cells[24], QStringLiteral("B2=n:3"));
    // U+FFFE and the lone surrogate are removed, leaving "ab". Either of them would make the sheet
    // invalid XML.
    QCOMPARE(cells[26], QStringLiteral("D2=s:ab"));
    QCOMPARE(cells[28], QStringLiteral("F2=s:abc"));
    QCOMPARE(cells[30], QStringLiteral("H2=n:20.0"));
    // Text in hexadecimal becomes a number here: 0x1F is 31.
    QCOMPARE(cells[31], QStringLiteral("I2=n:31"));
    // The blanks around " 12.50 " are ignored and the closing zero is lost, since the cell holds
    // the number and not its text.
    QCOMPARE(cells[34], QStringLiteral("L2=n:12.5"));
    QCOMPARE(cells[44], QStringLiteral("V2=s:NaN"));
    // A column without a value is still written, as an empty string, which is why the count above
    // comes to a full 46.
    QCOMPARE(cells[45], QStringLiteral("W2=s:"));

    // Header only for no rows.
    QCOMPARE(sheetCells(readZip(MenuSpreadsheetExport::excel({}))[4].bytes).size(), 23);
}

void TestMenuImportFormats::numberTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("xlsxCell"); // F2, the price
    QTest::addColumn<QString>("csvCell");
    // A leading zero does not mean octal: "010" is 10, not 8. The CSV keeps the text as it was
    // given.
    QTest::newRow("zero-padded is decimal") << "010" << "F2=n:10" << "010";
    // It begins with a minus sign, but it is a number, so the CSV adds no apostrophe.
    QTest::newRow("zero-padded signed") << "-0100" << "F2=n:-100" << "-0100";
    QTest::newRow("hex") << "0x1F" << "F2=n:31" << "0x1F";
    QTest::newRow("Infinity is text") << "Infinity" << "F2=s:Infinity" << "Infinity";
    // Not a finite number, hence text in the workbook. In the CSV its leading minus then calls for
    // the apostrophe, which plain "Infinity" above does not need.
    QTest::newRow("-Infinity is guarded") << "-Infinity" << "F2=s:-Infinity" << "'-Infinity";
    QTest::newRow("+NaN is guarded") << "+NaN" << "F2=s:+NaN" << "'+NaN";
    // An exponent makes the value a floating-point number, so it is written with a decimal part.
    QTest::newRow("exponent") << "-1.5e2" << "F2=n:-150.0" << "-1.5e2";
}

void TestMenuImportFormats::numberTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, xlsxCell);
    QFETCH(QString, csvCell);
    const QList<MenuSheetRow> rows{{{"price", text}}};
    QCOMPARE(sheetCells(readZip(MenuSpreadsheetExport::excel(rows))[4].bytes).at(28), xlsxCell);
    // Splitting at commas works only because no cell before the price holds a comma or quotes.
    QCOMPARE(csvLines(MenuSpreadsheetExport::csv(rows)).at(1).split(u',').at(5), csvCell);
}

void TestMenuImportFormats::changedCopyKeepsItsOwnCells()
{
    // Copies share their cells until one is changed; both writers must see each row's own cells.
    const MenuSheetRow first{{"category_name", "Tea"}, {"item_name", "Chai"}, {"option_name", "Hot"}};
    MenuSheetRow second = first;
    second.insert("item_name", "Coffee");
    // A null value replaces the copied "Hot" and has to come out as an empty cell, not as the
    // value of the row it was copied from.
    second.insert("option_name", QVariant());
    QCOMPARE(first.value("item_name"), QVariant("Chai"));
    QCOMPARE(first.value("option_name"), QVariant("Hot"));
    // The changed row stands between two unchanged ones, so a writer that confused shared cells
    // would show it on either side.
    QCOMPARE(csvLines(MenuSpreadsheetExport::csv({first, second, first})).mid(1, 3),
             (QStringList{"Tea,,,Chai,,,,,,,,,,,,,,,,,Hot,,", "Tea,,,Coffee,,,,,,,,,,,,,,,,,,,", "Tea,,,Chai,,,,,,,,,,,,,,,,,Hot,,"}));
    const QStringList cells = sheetCells(readZip(MenuSpreadsheetExport::excel({first, second, first}))[4].bytes);
    QCOMPARE(cells.size(), 4 * 23);
    // Each index is 23 x row + column, with the header as row 0. For D3 that is 23 x 2 + 3 = 49,
    // and for U3 it is 23 x 2 + 20 = 66.
    QCOMPARE((QStringList{cells[26], cells[43], cells[49], cells[66], cells[72], cells[89]}),
             (QStringList{"D2=s:Chai", "U2=s:Hot", "D3=s:Coffee", "U3=s:", "D4=s:Chai", "U4=s:Hot"}));
}

void TestMenuImportFormats::dictation_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QString>("lines");
    // A spoken category applies to all dishes after it until the next one. Commas, full stops,
    // semicolons, "next" and "then" part the dishes, while "for", "at" and "rupees" around a price
    // are dropped.
    QTest::newRow("categories and connectors")
        << "Category starters. Paneer tikka 220, veg spring roll for 180 next Category drinks; Masala chai 30 "
           "then Cold coffee at 90 rupees"
        << "starters / Paneer tikka / 220; starters / veg spring roll / 180; drinks / Masala chai / 30; "
           "drinks / Cold coffee / 90";
    // A closing "in drinks" sets the category of this line. In the next row the price comes last,
    // so the same words remain part of the name.
    QTest::newRow("inline category") << "lassi 60 in drinks" << "drinks / lassi / 60";
    QTest::newRow("category part with a price") << "lassi in drinks 60" << "General / lassi in drinks / 60";
    QTest::newRow("plain") << "chaat 50" << "General / chaat / 50";
    QTest::newRow("currency forms") << "Dosa ₹120, idli rs.40, vada 35 rs"
                                    << "General / Dosa / 120; General / idli / 40; General / vada / 35";
    // Number words are added up, 1 + 20 = 21, and the name comes back in lower case when the price
    // was spoken in words.
    QTest::newRow("spoken number") << "Masala Dosa One Twenty" << "General / masala dosa / 21";
    // "hundred" multiplies the word before it: 2 x 100 + 50 = 250, with "and" skipped.
    QTest::newRow("spoken hundreds") << "thali two hundred and fifty" << "General / thali / 250";
    // Zero is a price and not a missing one.
    QTest::newRow("zero") << "tea zero" << "General / tea / 0";
    // This phrase is not taken as a price. It stays whole as the name, and the line has none; the
    // same goes for "a hundred" in the next row.
    QTest::newRow("fifteen hundred") << "fifteen hundred" << "General / fifteen hundred / -";
    QTest::newRow("a hundred") << "dosa a hundred" << "General / dosa a hundred / -";
    // A category without a dish produces no line at all.
    QTest::newRow("only a category") << "new category desserts" << "";
    QTest::newRow("closing full stop") << "Coffee 20." << "General / Coffee / 20";
    // A point between digits belongs to the price, while the full stop closing the row above does
    // not.
    QTest::newRow("decimal price") << "Bun 12.5" << "General / Bun / 12.5";
    // The "rs" in "burgers" must not be taken for the currency.
    QTest::newRow("rs inside a word") << "veg burgers" << "General / veg burgers / -";
}

void TestMenuImportFormats::dictation()
{
    QFETCH(QString, transcript);
    QFETCH(QString, lines);
    QCOMPARE(describe(parseVoiceMenu(transcript)), lines);
}

void TestMenuImportFormats::dictationCsv()
{
    // A whole price is written without decimals, 10 and not 10.0. The empty string at the end
    // comes from the closing line end.
    const QStringList lines = csvLines(voiceMenuCsv({{"General", "Tea", 10.0}, {"General", "Bun", 12.5}}));
    QCOMPARE(lines, (QStringList{header, "General,,,Tea,,10,,,,1,,,,,,,,,,,,,", "General,,,Bun,,12.5,,,,1,,,,,,,,,,,,,",
                                 ""}));
    // Ready means that a price is known, and 0 is one.
    QVERIFY(VoiceMenuLine({"G", "Tea", 0.0}).isReady());
    QVERIFY(!VoiceMenuLine({"G", "Tea", std::nullopt}).isReady());
}

void TestMenuImportFormats::dictationDeliversOnce()
{
    // PosSpeech takes over ownership of the recogniser. The plain pointer kept here is valid only
    // as long as the speech object lives, which is to the end of the test.
    auto owned = std::make_unique<ScriptedRecognizer>();
    ScriptedRecognizer *recognizer = owned.get();
    PosSpeech speech(std::move(owned), nullptr);
    QList<SpokenMenuResult> results;
    SpokenMenuCapture capture(speech, [&results](SpokenMenuResult result) { results.append(result); });
    capture.start();
    // Starting is asynchronous, so the event loop has to run until listen() has been called and
    // has stored the result handler.
    QTRY_VERIFY(recognizer->listening);
    // An interim result changes the transcript and delivers nothing.
    recognizer->onResult(QStringLiteral("Tea"), false);
    QCOMPARE(capture.transcript(), QStringLiteral("Tea"));
    QVERIFY(results.isEmpty());
    // A final result and the pause button in the same turn give one result.
    recognizer->onResult(QStringLiteral("Tea 10"), true);
    // Called before the event loop runs again, as when both events fall together. The second
    // finish must find the capture already delivered, so the list holds one result and not two.
    capture.finishFromTranscript();
    QCOMPARE(results.size(), 1);
    QVERIFY(results[0].csv->contains("General,,,Tea,,10,"));
    QVERIFY(recognizer->stops >= 1);

    // A line without a price gives the notice; closing it gives an empty result.
    auto second = std::make_unique<ScriptedRecognizer>();
    // A second recogniser and capture are used, because the first capture has already delivered.
    ScriptedRecognizer *other = second.get();
    PosSpeech speech2(std::move(second), nullptr);
    QList<SpokenMenuResult> more;
    SpokenMenuCapture noPrice(speech2, [&more](SpokenMenuResult result) { more.append(result); });
    noPrice.start();
    QTRY_VERIFY(other->listening);
    other->onResult(QStringLiteral("dosa a hundred"), true);
    // With no priced line the capture keeps its result back and shows the notice. The user's
    // closing step below then delivers a result without CSV, so the caller is not left waiting.
    QCOMPARE(noPrice.notice(), SpokenMenuCapture::noLinesNotice);
    QVERIFY(more.isEmpty());
    noPrice.finishFromTranscript();
    QCOMPARE(more.size(), 1);
    QVERIFY(!more[0].csv);

    // A recogniser that cannot start asks for the microphone.
    auto refused = std::make_unique<ScriptedRecognizer>();
    // Has to be set before the move below, after which this pointer is empty.
    refused->ready = false;
    PosSpeech speech3(std::move(refused), nullptr);
    SpokenMenuCapture denied(speech3, [](SpokenMenuResult) {});
    denied.start();
    QTRY_COMPARE(denied.notice(), SpokenMenuCapture::refusedNotice);
}

void TestMenuImportFormats::outletTarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result"); // the address, or the refusal
    const QString notALink = "Use a Zomato outlet link, or the restaurant ID from the partner app.";
    // Blanks around the id are ignored. An id leads to the page-data address, while links are used
    // as they are.
    QTest::newRow("restaurant id") << " 123456 "
                                   << "https://www.zomato.com/webroutes/getPage?page_url=/restaurant/123456";
    // Two digits are too few for an id and thirteen are too many; both then fail as links as well.
    QTest::newRow("two digits") << "12" << notALink;
    QTest::newRow("thirteen digits") << "1234567890123" << notALink;
    // A link without a scheme is given https, whereas an explicit http further down is not
    // upgraded.
    QTest::newRow("no scheme") << "www.zomato.com/bangalore/x/order"
                               << "https://www.zomato.com/bangalore/x/order";
    QTest::newRow("short link") << "https://zoma.to/r/abc" << "https://zoma.to/r/abc";
    QTest::newRow("http kept") << "http://zomato.com/x" << "http://zomato.com/x";
    // The host decides. The domain appearing in the path does not help.
    QTest::newRow("unrelated site") << "https://example.com/zomato.com" << notALink;
    // The text ends in zomato.com, but not after a dot, so it is a different domain and not a
    // subdomain.
    QTest::newRow("look-alike domain") << "https://evilzomato.com/x" << notALink;
    // The right host is not enough: schemes other than http and https are refused, so a pasted
    // link cannot point at local files.
    QTest::newRow("file scheme") << "file://zomato.com/etc/passwd" << notALink;
    QTest::newRow("data scheme") << "data://zomato.com/x" << notALink;
    QTest::newRow("empty") << "   " << "Paste the outlet link or restaurant ID.";
}

void TestMenuImportFormats::outletTarget()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    // One column holds both outcomes. A link that should be refused but is accepted fails on the
    // address comparison, and the opposite case fails on the message.
    try {
        const ZomatoMenuTarget target = ZomatoMenuTarget::parse(text);
        QCOMPARE(target.uris.size(), 1);
        // Decoded first, so that the comparison holds whether or not the nested page_url value was
        // percent-encoded.
        QCOMPARE(QUrl::fromPercentEncoding(target.uris.first().toEncoded()), result);
    } catch (const ZomatoMenuException &error) {
        QCOMPARE(error.message(), result);
        QCOMPARE(QString::fromStdString(error.what()), result);
    }
}

void TestMenuImportFormats::outletWalk_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("dishes");
    // Duplicates are found without regard to case, but within one category: the second "soup" is
    // dropped, while Soup under Mains stays. Prices are taken out of text, so "₹1,299.00" gives
    // 1299 and "From 249" gives 249. A dish outside any section goes to General.
    QTest::newRow("sections, duplicates, first price wins")
        << R"({"z":{"name":"Loose dish","price":50},"menus":[{"category":{"name":"Starters"},"items":[
              {"name":"Soup","price":"₹1,299.00"},{"name":"soup","price":5}]},
              {"section_name":"Mains","dishes":[{"dish_name":"Soup","display_price":{"amount":"From 249"}}]}]})"
        << "General / Loose dish / 50; Starters / Soup / 1299; Mains / Soup / 249";
    // A price of 0 or null is passed over in favour of the offer: 10 for Zero, 30 for Low. Big is
    // over the upper bound and Later is negative; both are dropped, and Later's display_price does
    // not rescue it.
    QTest::newRow("price bounds fall to offers")
        << R"([{"name":"Zero","price":0,"offers":{"price":10}},{"name":"Big","price":100001},
              {"name":"Later","price":-5,"display_price":50},
              {"name":"Neg","offers":[{"price":-1}]},{"name":"Rs","price":"Rs. 1,250"},
              {"name":"Low","offers":{"price":null,"lowPrice":"30"}}])"
        << "General / Zero / 10; General / Rs / 1250; General / Low / 30";
    // None of these is a dish: a single letter, words that name the page or the place, a name of
    // 81 characters, and an entry that has an items list of its own, even an empty one.
    QTest::newRow("names refused")
        << R"([{"name":"x","price":10},{"name":"MENU","price":10},{"name":"Zomato","price":10},
              {"name":"Best restaurant","price":10},{"name":")" + QString(81, 'n') + R"(","price":10},
              {"name":"Ok","items":[],"price":10}])"
        << "";
    // An object as a name is turned into text and then held to the length limit: 75 letters plus
    // "{en: " and "}" make 81 characters, so the second entry is refused.
    QTest::newRow("a short object name is its text; an object category is no category")
        << R"([{"category_name":{"x":1},"name":{"en":"Tea"},"price":10},
              {"name":{"en":")" + QString(75, 'n') + R"("},"price":10}])"
        << "General / {en: Tea} / 10";
    // In an HTML page only the scripts marked as JSON-LD are read, whatever the case of the tag.
    // The ordinary scripts before and after hold no usable menu and must not disturb the result.
    QTest::newRow("JSON-LD in a page")
        << R"(<html><script>var x = {"price":1};</script><SCRIPT type="application/ld+json">
              {"@type":"Restaurant","hasMenu":{"hasMenuSection":[{"name":"Rolls","hasMenuItem":[
              {"name":"Kathi roll","offers":{"price":"120"}}]}]}}</SCRIPT><script>{"no":"p"}</script></html>)"
        << "Rolls / Kathi roll / 120";
}

void TestMenuImportFormats::outletWalk()
{
    QFETCH(QString, page);
    QFETCH(QString, dishes);
    QCOMPARE(describe(zomatoDishesInPage(page)), dishes);
}

void TestMenuImportFormats::outletFetch()
{
    FakePosServer server;
    QVERIFY(server.listen());
    ZomatoHosts hosts;
    // An id is fetched from pageDataOrigin, while a link must belong to webDomain. Both point to
    // the fake server, so no request leaves the machine.
    hosts.pageDataOrigin = server.url();
    hosts.webDomain = QStringLiteral("127.0.0.1");
    server.setReply("GET", "/webroutes/getPage",
                    FakeReply::json(200, json(R"({"page_data":{"menu":[{"category_name":"Tea","items":[
                        {"item_name":"Chai","price":20}]}]}})")));
    // The accented letters check that the page is decoded as UTF-8 and written to the CSV in the
    // same way.
    server.setReply("GET", "/page", FakeReply::raw(200, R"(<script type="application/ld+json">
        {"hasMenuSection":[{"name":"Café","hasMenuItem":[{"name":"Crêpe","offers":{"price":"90"}}]}]}</script>)",
                                                "text/html; charset=utf-8"));
    server.setReply("GET", "/gone", FakeReply::raw(404, "no"));
    server.setReply("GET", "/empty", FakeReply::raw(200, "<html>nothing</html>", "text/html"));

    QList<ZomatoDish> dishes = posWait(fetchZomatoMenu("654321", hosts));
    QCOMPARE(describe(dishes), QStringLiteral("Tea / Chai / 20"));
    // Taken before the next fetch, because lastRequest() then changes.
    const RecordedRequest first = server.lastRequest();
    QCOMPARE(first.queryValue("page_url"), QStringLiteral("/restaurant/654321"));
    QCOMPARE(first.header("Accept"), QByteArray("text/html,application/json"));
    QVERIFY(first.header("User-Agent").startsWith("Mozilla/5.0 (Linux; Android 13; Mobile)"));

    dishes = posWait(fetchZomatoMenu(server.url() + "/page", hosts));
    QCOMPARE(describe(dishes), QStringLiteral("Café / Crêpe / 90"));
    // Splitting at the line feed leaves the carriage return on the line, hence the "\r" in the
    // expected text.
    QCOMPARE(zomatoMenuCsv(dishes).split('\n').value(1), QByteArray("Café,,,Crêpe,,90,,,,1,,,,,,,,,,,,,\r"));

    // Returns the message of a refused fetch. Should the fetch succeed, the returned text matches
    // none of the expected messages, so the comparison fails.
    const auto failure = [&](const QString &text) {
        try {
            posWait(fetchZomatoMenu(text, hosts));
        } catch (const ZomatoMenuException &error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    };
    // An HTTP error names its status, unlike the general message for a connection that fails.
    QCOMPARE(failure(server.url() + "/gone"), QStringLiteral("Zomato did not open that link (404)."));
    QCOMPARE(failure(server.url() + "/empty"),
             QStringLiteral("That link opened, but it did not include a menu. Use the share link from Manage outlet."));
    const int before = server.requestCount();
    QCOMPARE(failure("qrc://127.0.0.1/page"),
             QStringLiteral("Use a Zomato outlet link, or the restaurant ID from the partner app."));
    // The scheme has to be refused before anything is sent, so the server must not have seen
    // another request.
    QCOMPARE(server.requestCount(), before);
    // Once the server is closed, its port refuses connections, which gives a transport failure
    // without any waiting.
    server.close();
    QCOMPARE(failure("http://127.0.0.1:" + QString::number(server.port()) + "/page"),
             QStringLiteral("The Zomato menu could not be fetched. Check the link and try again."));
}

// A small page of deeply nested names once cost its depth squared times its
// text (minutes for 54 KB) on the UI thread.
void TestMenuImportFormats::outletDeepPage()
{
    // Builds 500 objects, each the name of the one around it, with 50000 letters at the centre.
    QString page;
    for (int i = 0; i < 500; ++i)
        page += R"({"name":)";
    page += u'"' + QString(50000, 'x') + u'"';
    for (int i = 0; i < 500; ++i)
        page += u'}';
    // The nested object is used as the category. An object is not accepted there, so Tea falls
    // under General, but the reader still has to get past all the levels.
    page = R"({"category_name":)" + page + R"(,"menu_items":[{"name":"Tea","price":12}]})";
    QVERIFY(page.size() > 54000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(describe(zomatoDishesInPage(page)), QStringLiteral("General / Tea / 12"));
    // Five seconds is far more than one pass over the text needs, so slow machines pass, while
    // work that grows with the depth squared does not.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    FakePosServer server;
    QVERIFY(server.listen());
    ZomatoHosts hosts;
    hosts.webDomain = QStringLiteral("127.0.0.1");
    // Less than the 54000 characters of the page, so the fetch must give up and report the general
    // failure.
    hosts.maxPageBytes = 40000;
    server.setReply("GET", "/big", FakeReply::raw(200, page.toUtf8(), "application/json"));
    try {
        posWait(fetchZomatoMenu(server.url() + "/big", hosts));
        QFAIL("a page over the limit was read");
    } catch (const ZomatoMenuException &error) {
        QCOMPARE(error.message(), QStringLiteral("The Zomato menu could not be fetched. Check the link and try again."));
    }
    // With a limit of 1048576 bytes the same page is read, which shows that it was the size limit
    // that refused it before.
    hosts.maxPageBytes = 1 << 20;
    QCOMPARE(describe(posWait(fetchZomatoMenu(server.url() + "/big", hosts))), QStringLiteral("General / Tea / 12"));
}

// A page that keeps a trickle of bytes coming is still cut off at the limit.
void TestMenuImportFormats::outletTricklingPage()
{
    FakePosServer server;
    QVERIFY(server.listen());
    ZomatoHosts hosts;
    hosts.webDomain = QStringLiteral("127.0.0.1");
    // The limit covers the whole fetch. The gaps between the bytes are far shorter than 400 ms, so
    // a limit on silence alone would not end it.
    hosts.timeout = std::chrono::milliseconds(400);
    // Blanks after the closing brace are valid JSON. They only make the page longer, so that it
    // takes time to trickle in.
    const QByteArray page = R"({"menu_items":[{"name":"Tea","price":12}]})" + QByteArray(200, ' ');
    FakeReply trickle = FakeReply::raw(200, page, "application/json");
    trickle.streamed(8, 60); // about 1.5 s in all, never 60 ms without a byte
    server.setReply("GET", "/slow", trickle);
    server.setReply("GET", "/quick", FakeReply::raw(200, page, "application/json"));

    QElapsedTimer clock;
    clock.start();
    try {
        posWait(fetchZomatoMenu(server.url() + "/slow", hosts));
        QFAIL("a trickling page was read past the limit");
    } catch (const ZomatoMenuException &error) {
        QCOMPARE(error.message(), QStringLiteral("The Zomato menu could not be fetched. Check the link and try again."));
    }
    // The bound lies between the 400 ms limit and the time the full page would take, so it tells a
    // real cut-off from a failure after everything had arrived.
    QVERIFY2(clock.elapsed() < 1200, qPrintable(QString::number(clock.elapsed())));
    // The same page under the same limit succeeds when it is sent at once, so the failure above
    // was due to time and not to the content.
    QCOMPARE(describe(posWait(fetchZomatoMenu(server.url() + "/quick", hosts))), QStringLiteral("General / Tea / 12"));
}

// No window is needed, but the application object is: the fetches and the speech capture depend on
// its event loop.
QTEST_GUILESS_MAIN(TestMenuImportFormats)
#include "tst_menu_import_formats.moc"
