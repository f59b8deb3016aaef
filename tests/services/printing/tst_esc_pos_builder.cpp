/*
 * Checks the bytes that receipt text turns into for an ESC/POS printer. The golden cases run a
 * short list of builder steps and compare the result with a stored fixture by name; the other
 * tests state their expected bytes or numbers directly. They follow text through normalising,
 * folding to plain ASCII, cutting or wrapping at the paper's column count and framing as printer
 * commands. The tables for paper, columns and logo widths pin the numbers which that layout rests
 * on. Most expectations assume 80mm paper at medium size, which has 48 columns.
 */
#include <QtTest>

#include <functional>

#include "golden_bytes.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/receipt_typography.h"
#include "services/printing/thermal_text_encoder.h"

namespace {

ReceiptTypography paper80(const QString &fontSize = QStringLiteral("medium"))
{
    return ReceiptTypography(QStringLiteral("80mm"), fontSize);
}

// One golden case. The name serves both as the tag of the data row and as the name passed to
// golden::matches(), so it has to be unique; the bytes are built only when the case runs.
struct GoldenCase
{
    const char *name;
    std::function<QByteArray()> build;
};

// Runs the steps on a fresh builder and returns its bytes. A new builder has emitted nothing yet,
// so a case that wants the start sequence has to call initialize() itself.
QByteArray built(const std::function<void(EscPosBuilder &)> &steps, const QString &fontSize = "medium")
{
    EscPosBuilder builder(paper80(fontSize));
    steps(builder);
    return builder.build();
}

// 100 digits without a space, so there is no word boundary to break at and lines are cut at the
// column limit: 48 + 48 + 4 at normal width.
const QString hundred = QString::fromLatin1("0123456789").repeated(10);

// Built once, on the first call, and shared by the data function and the test. Rows carry an index
// into this list, so both must see the same order.
const QList<GoldenCase> &goldenCases()
{
    static const QList<GoldenCase> cases{
        {"init_small", [] { return built([](EscPosBuilder &b) { b.initialize(); }, "small"); }},
        {"init_medium", [] { return built([](EscPosBuilder &b) { b.initialize(); }, "medium"); }},
        {"init_large", [] { return built([](EscPosBuilder &b) { b.initialize(); }, "large"); }},
        {"text_hard_cut_48_48_4", [] { return built([](EscPosBuilder &b) { b.text(hundred); }); }},
        {"text_title_24", [] {
             return built([](EscPosBuilder &b) {
                 b.applyBlockStyle("title");
                 b.text(hundred);
                 b.clearBlockStyle("title");
             });
         }},
        {"text_blank_and_trailing_lf", [] { return built([](EscPosBuilder &b) { b.text(""); b.text("a\r\nb\r"); }); }},
        {"row_fits", [] { return built([](EscPosBuilder &b) { b.row("abc", "12.50"); }); }},
        {"row_fills_gap", [] {
             // 43 + 5 columns fill all 48 and leave none for a gap between the two sides.
             return built([](EscPosBuilder &b) { b.row(QString(43, u'L'), "12.50"); });
         }},
        {"row_wraps_left", [] {
             return built([](EscPosBuilder &b) {
                 b.bold(true);
                 b.row("Paneer butter masala with extra cream and two garlic naan on the side", "1,234.00");
             });
         }},
        {"row_long_right", [] { return built([](EscPosBuilder &b) { b.row("Left", QString(60, u'R')); }); }},
        {"hr_keeps_bold", [] { return built([](EscPosBuilder &b) { b.bold(true); b.hr(); }); }},
        {"block_styles", [] {
             return built([](EscPosBuilder &b) {
                 // Each style is cleared before the next is applied, so bytes that leak from one
                 // style would show up in the next one's output.
                 for (const char *style : {"title", "LARGE_BOLD", "bold", "fancy"}) {
                     b.applyBlockStyle(style);
                     b.text(style);
                     b.clearBlockStyle(style);
                 }
             });
         }},
        {"block_styles_large_font", [] {
             return built([](EscPosBuilder &b) {
                 b.applyBlockStyle("title");
                 b.text("Big");
                 b.clearBlockStyle("title");
             }, "large");
         }},
        {"cuts", [] {
             return built([](EscPosBuilder &b) {
                 b.cut();
                 b.cut("partial");
                 b.cut("Partial");
                 b.raw(EscPosBuilder::cutSequence());
                 b.raw(EscPosBuilder::cutSequence(0, "partial"));
             });
         }},
        {"drawer_clamped", [] { return built([](EscPosBuilder &b) { b.openDrawer(5, -3, 300); }); }},
        {"rupee_glyph_per_line", [] {
             // Only the first and last line hold an amount in rupees, so the fixture also covers a
             // line without the sign between two that have it.
             return built([](EscPosBuilder &b) {
                 b.bold(true);
                 b.text(QStringLiteral("Total Rs. 120\nNo currency\n\u20B9 50"));
             });
         }},
        {"rupee_glyph_compressed", [] {
             return built([](EscPosBuilder &b) { b.text(QStringLiteral("\u20B9 5")); }, "small");
         }},
        {"qr_code", [] {
             return built([](EscPosBuilder &b) {
                 b.qrCode("");
                 b.qrCode("https://t.example/1", 40);
             });
         }},
        {"without_user_defined_chars_cut_off", [] {
             // Written without built() because the bytes are extended and filtered after build().
             EscPosBuilder b(paper80());
             b.initialize();
             b.text("Total Rs. 9");
             QByteArray bytes = b.build();
             // A complete definition is dropped; cut the second one off inside its columns.
             const QByteArray setup = ThermalTextEncoder::rupeeSetupSequence(false);
             bytes += setup.left(20);
             return ThermalTextEncoder::withoutUserDefinedChars(bytes);
         }},
    };
    return cases;
}

} // namespace

class TestEscPosBuilder : public QObject
{
    Q_OBJECT

private slots:
    void goldenBytes_data();
    void goldenBytes();
    void knownBytes();
    void normalizeText_data();
    void normalizeText();
    void encodeText_data();
    void encodeText();
    void linesCountUtf16Units();
    void foldedLettersKeepTheColumns_data();
    void foldedLettersKeepTheColumns();
    void widenedLettersKeepTheIndent_data();
    void widenedLettersKeepTheIndent();
    void longLinesBreakBetweenWords_data();
    void longLinesBreakBetweenWords();
    void paperTable_data();
    void paperTable();
    void logoWidths_data();
    void logoWidths();
    void effectiveLogoSize_data();
    void effectiveLogoSize();
    void outsideTextNeverBecomesACommand();
    void qrDataIsSentAsItIsUpToWhatTheCommandFrames();
};

void TestEscPosBuilder::goldenBytes_data()
{
    // Only the index travels through the data table; the test looks the case up again in the
    // shared list.
    QTest::addColumn<int>("index");
    for (int i = 0; i < goldenCases().size(); ++i)
        QTest::newRow(goldenCases()[i].name) << i;
}

void TestEscPosBuilder::goldenBytes()
{
    QFETCH(int, index);
    const GoldenCase &entry = goldenCases()[index];
    QVERIFY2(golden::matches(entry.build(), QString::fromLatin1(entry.name)), entry.name);
}

// The few sequences worth stating outright next to their fixtures.
void TestEscPosBuilder::knownBytes()
{
    // Out-of-range arguments are clamped to what one byte can carry: pin 5 becomes 1, -3 becomes 0
    // and 300 becomes 255. fromHex() skips the blank in the text.
    QCOMPARE(EscPosBuilder::drawerCommand(5, -3, 300), QByteArray::fromHex("1b7001 00ff"));
    // The mode is matched with its case, so "Partial" is not the partial cut and gives GS V 0, the
    // same cut that ends cutSequence() below.
    QCOMPARE(EscPosBuilder::cutCommand("Partial"), QByteArray::fromHex("1d5600"));
    QCOMPARE(EscPosBuilder::cutSequence(), QByteArray::fromHex("0a0a1d5600"));

    EscPosBuilder empty(paper80());
    // Empty text still feeds one line. This also shows that the constructor and build() add
    // nothing of their own.
    empty.text("");
    QCOMPARE(empty.build(), QByteArray("\n"));

    EscPosBuilder chunks(paper80());
    chunks.text(hundred);
    const QList<QByteArray> lines = chunks.build().split('\n');
    // Three printed lines and the empty piece after the last line feed make 4. The third line
    // starts at digit 96 of the text, hence "6789".
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0].size(), 48);
    QCOMPARE(lines[1].size(), 48);
    QCOMPARE(lines[2], QByteArray("6789"));

    EscPosBuilder row(paper80());
    row.row("abc", "12.50");
    // 3 + 40 + 5 = 48: the gap is whatever the two sides leave of the line.
    QVERIFY(row.build().endsWith("abc" + QByteArray(40, ' ') + "12.50\n"));

    // A gap of 2 whose only space is at index 0: the cut falls there and the
    // word moves whole to the next line instead of being split.
    EscPosBuilder tight(paper80());
    tight.row(" Paneer", QString(46, u'9'));
    QVERIFY2(tight.build().endsWith("  " + QByteArray(46, '9') + "\nPaneer\n"), tight.build().right(64).constData());

    EscPosBuilder longRight(paper80());
    // 60 columns do not fit, so the left side gets a line of its own and the right side is
    // shortened to 45 letters plus "...", again 48. It prints right-aligned (ESC a 2), and the
    // alignment must go back to left (ESC a 0) or later lines would be shifted.
    longRight.row("Left", QString(60, u'R'));
    QVERIFY(longRight.build().endsWith("Left\n" + QByteArray::fromHex("1b6102") + QByteArray(45, 'R') + "...\n"
                                       + QByteArray::fromHex("1b6100")));
}

// Each input has two expected results. With glyphs on, "^" takes the place of the rupee sign; with
// glyphs off, the text "Rs " does.
void TestEscPosBuilder::normalizeText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("glyphsOn");
    QTest::addColumn<QString>("glyphsOff");
    QTest::newRow("Rs. with number") << "Total Rs. 120" << "Total ^120" << "Total Rs 120";
    // A sign is replaced where it stands and the blank after it stays, so glyphs off gives two
    // blanks. The written form "Rs. 120" above loses its dot and blank instead.
    QTest::newRow("rupee sign") << QStringLiteral("\u20B9 50") << "^ 50" << "Rs  50";
    QTest::newRow("Rs and digits") << "Rs120" << "^120" << "Rs 120";
    QTest::newRow("lower case rs") << "rs 50" << "^50" << "Rs 50";
    // "Rs" counts as a currency only as a word of its own in front of a number; these two rows
    // guard names and ordinary words against being rewritten.
    QTest::newRow("RSVP stays") << "RSVP" << "RSVP" << "RSVP";
    QTest::newRow("word inside") << "Mrs. Rao" << "Mrs. Rao" << "Mrs. Rao";
    // Each code brings its own trailing blank, which is why "zł" at the end leaves "PLN " with
    // nothing after it.
    QTest::newRow("currencies") << QStringLiteral("€1 £2 ¥3 ₩4 ₱5 ฿6 ₫7 ₦8 ₺9 ₽0 zł")
                                << "EUR 1 GBP 2 JPY 3 KRW 4 PHP 5 THB 6 VND 7 NGN 8 TRY 9 RUB 0 PLN "
                                << "EUR 1 GBP 2 JPY 3 KRW 4 PHP 5 THB 6 VND 7 NGN 8 TRY 9 RUB 0 PLN ";
    // A middle dot grows into three characters, while dashes and the no-break space stay one
    // column wide.
    QTest::newRow("punctuation") << QStringLiteral("a·b–c—d\u00A0e") << "a - b-c-d e" << "a - b-c-d e";
}

void TestEscPosBuilder::normalizeText()
{
    QFETCH(QString, input);
    QFETCH(QString, glyphsOn);
    QFETCH(QString, glyphsOff);
    QCOMPARE(ThermalTextEncoder::normalizeText(input, true), glyphsOn);
    QCOMPARE(ThermalTextEncoder::normalizeText(input, false), glyphsOff);
}

void TestEscPosBuilder::encodeText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("glyphs");
    QTest::addColumn<QByteArray>("bytes");
    // A letter with an accent prints as its base letter; what has no plain
    // letter in it stays "?".
    QTest::newRow("accents") << QStringLiteral("Crème Brûlée, Ñoquis, Smørrebrød, Çay") << true
                             << QByteArray("Creme Brulee, Noquis, Smorrebrod, Cay");
    QTest::newRow("decomposed accent") << QStringLiteral("Café") << true << QByteArray("Cafe");
    // Some letters fold into two, such as ß into "ss" and Æ into "AE", so encoded text can be
    // longer than its input. The column tests further down deal with that growth.
    QTest::newRow("letters of their own") << QStringLiteral("Straße Æbleskiver Œuf Łódź ﬁlet")
                                          << true << QByteArray("Strasse AEbleskiver OEuf Lodz filet");
    QTest::newRow("not latin letters") << QStringLiteral("寿司 Ωmega") << true << QByteArray("?? ?mega");
    QTest::newRow("not letters") << QStringLiteral("♥ ☺ ✓") << true << QByteArray("? ? ?");
    // The signs a kitchen writes keep their meaning.
    QTest::newRow("halves") << QStringLiteral("Share ½ + ½") << true << QByteArray("Share 1/2 + 1/2");
    // A blank goes between a digit and the fraction, since 1½ would otherwise print as 11/2. At
    // the start of a word no blank is added.
    QTest::newRow("fraction after a number") << QStringLiteral("1½ cups, ¼ lime, ¾ of it, ⅓ ⅔ ⅛")
                                             << true << QByteArray("1 1/2 cups, 1/4 lime, 3/4 of it, 1/3 2/3 1/8");
    // The blank before "deg" appears once whether or not the input had one, and a degree sign at
    // the end leaves no blank behind it.
    QTest::newRow("degrees") << QStringLiteral("Water 90°C, oven 180 °F, 45°") << true
                             << QByteArray("Water 90 deg C, oven 180 deg F, 45 deg");
    QTest::newRow("degree signs") << QStringLiteral("60℃") << true << QByteArray("60 deg C");
    QTest::newRow("times") << QStringLiteral("2× Naan, 3 × 4") << true << QByteArray("2x Naan, 3 x 4");
    QTest::newRow("quotes and dots") << QStringLiteral("“No onion” – chef’s call…") << true
                                     << QByteArray("\"No onion\" - chef's call...");
    QTest::newRow("marks") << QStringLiteral("• ± − → ≤ ≥ © ® ™ № 5") << true
                           << QByteArray("* +/- - -> <= >= (C) (R) (TM) No. 5");
    // The zero-width space disappears; the thin space becomes an ordinary blank.
    QTest::newRow("invisible spaces") << QStringLiteral("a\u200Bb\u2009c") << true << QByteArray("ab c");
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << true << QByteArray("?");
    // Tab, line feed and ESC each turn into "?". Text must therefore be split into lines before it
    // is encoded, or its line breaks are lost.
    QTest::newRow("controls") << QStringLiteral("A\tB\nC\x1b") << true << QByteArray("A?B?C?");
    QTest::newRow("rupee on") << QStringLiteral("\u20B9") << true << QByteArray("^");
    QTest::newRow("rupee off") << QStringLiteral("\u20B9") << false << QByteArray("Rs ");
    QTest::newRow("euro") << QStringLiteral("€2") << false << QByteArray("EUR 2");
}

void TestEscPosBuilder::encodeText()
{
    QFETCH(QString, input);
    QFETCH(bool, glyphs);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ThermalTextEncoder::encodeText(input, glyphs), bytes);
}

// An emoji is one "?" on paper but takes two columns when lines are cut.
void TestEscPosBuilder::linesCountUtf16Units()
{
    EscPosBuilder builder(paper80(), false);
    // 46 letters plus the two UTF-16 units of the emoji make 48, so "b" moves to the next line
    // although the first one prints only 47 characters.
    builder.text(QString(46, u'a') + QStringLiteral("\U0001F600") + u'b');
    QCOMPARE(builder.build(), QByteArray(46, 'a') + "?\nb\n");
}

void TestEscPosBuilder::foldedLettersKeepTheColumns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("printed");
    // Pads by the length before folding, so each line is exactly 48 units wide at the start,
    // whatever its letters grow to later.
    const auto padded = [](const QString &left, const QString &right) {
        return left + QString(48 - left.size() - right.size(), u' ') + right;
    };
    // "Weiß" grows by one letter and the gap shrinks from 31 blanks to 30, which leaves the amount
    // at the right edge.
    QTest::newRow("sharp s") << padded(QStringLiteral("Weißbier x2"), QStringLiteral("120.00"))
                             << QByteArray("Weissbier x2                              120.00");
    // Each added letter is taken from the gap behind it: Œ shortens the first gap from 2 to 1, þ
    // the next from 5 to 4. The columns after them stay where they were.
    QTest::newRow("three columns") << QStringLiteral("Œufs brouillés  þ     2  Smørrebrød       120.00")
                                   << QByteArray("OEufs brouilles th    2  Smorrebrod       120.00");
    // No gap follows the amount, so the three extra columns of "EUR " come out of the gap before
    // it, 34 blanks down to 31.
    QTest::newRow("euro sign") << padded(QStringLiteral("Total"), QStringLiteral("€1,234.50"))
                               << QByteArray("Total                               EUR 1,234.50");
    // On a full line the leading blanks do give way: 40 become 39, so the text still ends at the
    // right edge.
    QTest::newRow("right aligned") << padded(QString(), QStringLiteral("Straße 7"))
                                   << QByteArray("                                       Strasse 7");
}

// A line the server laid out at the paper's width prints on one line with its
// figures whole, however its letters fold.
void TestEscPosBuilder::foldedLettersKeepTheColumns()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, printed);
    // Guards the table itself: a row that is not 48 wide before and after folding would not test a
    // full line.
    QCOMPARE(line.size(), 48);
    QCOMPARE(printed.size(), 48);
    EscPosBuilder builder(paper80(), false);
    builder.text(line);
    QCOMPARE(builder.build(), printed + '\n');
}

void TestEscPosBuilder::widenedLettersKeepTheIndent_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("printed");
    // The dot grows by two columns, but the line is far from full and holds only single blanks, so
    // it simply gets longer and the indent of three stays.
    QTest::newRow("modifier") << QStringLiteral("   + Less sugar · hot") << QByteArray("   + Less sugar  -  hot");
    QTest::newRow("note") << QStringLiteral("   Weißbrot, £2 off") << QByteArray("   Weissbrot, GBP 2 off");
    // ß adds one column and € adds three, but the gap of 4 gives only 3 because one blank must
    // remain between the columns. The line grows from 21 to 22 characters.
    QTest::newRow("indent and a column") << QStringLiteral("   + Größe L    €2.00")
                                         << QByteArray("   + Grosse L EUR 2.00");
    // Longer than the paper already: it wraps either way, indent kept.
    QTest::newRow("long modifier") << QStringLiteral("   + ") + QString(42, u'a') + QStringLiteral("·b")
                                   << QByteArray("   + ") + QByteArray(42, 'a') + QByteArray("\n   - b");
}

// An indent is shared with the lines around it; only a gap between columns
// may give what a fold adds.
void TestEscPosBuilder::widenedLettersKeepTheIndent()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, printed);
    EscPosBuilder builder(paper80(), false);
    builder.text(line);
    QCOMPARE(builder.build(), printed + '\n');
}

void TestEscPosBuilder::longLinesBreakBetweenWords_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("printed");
    // The line is 49 columns long, one too many, so the whole last word moves down and takes the
    // indent of two blanks with it.
    QTest::newRow("kitchen note") << QString() << QStringLiteral("  Note: no anchovies, dressing on the side please")
                                  << QByteArray("  Note: no anchovies, dressing on the side\n  please\n");
    QTest::newRow("item name, no indent")
        << QString() << QStringLiteral("1 x Slow roasted lamb shoulder with rosemary potatoes and jus")
        << QByteArray("1 x Slow roasted lamb shoulder with rosemary\npotatoes and jus\n");
    // Only the leading blanks count as indent: the following lines start under the "+", not under
    // the text after it.
    QTest::newRow("three lines under the indent")
        << QString() << QStringLiteral("   + ") + QStringLiteral("extra hot sauce ").repeated(7).trimmed()
        << QByteArray("   + extra hot sauce extra hot sauce extra hot\n"
                      "   sauce extra hot sauce extra hot sauce extra\n"
                      "   hot sauce extra hot sauce\n");
    // Title letters are twice as wide, leaving 24 of 48 columns. "Table twelve by the" takes 19,
    // and "garden" would bring it to 26.
    QTest::newRow("title halves the width") << QStringLiteral("title")
                                            << QStringLiteral("Table twelve by the garden window")
                                            << QByteArray("Table twelve by the\ngarden window\n");
}

// A long kitchen note or dish name stays whole: it breaks between words and
// its following lines keep its indent.
void TestEscPosBuilder::longLinesBreakBetweenWords()
{
    QFETCH(QString, style);
    QFETCH(QString, line);
    QFETCH(QByteArray, printed);
    EscPosBuilder builder(paper80(), false);
    if (!style.isEmpty())
        builder.applyBlockStyle(style);
    // Remembers how many bytes the style command took, so that the comparison covers the text
    // alone. build() can be called again because it leaves the collected bytes in place.
    const qsizetype start = builder.build().size();
    builder.text(line);
    QCOMPARE(builder.build().mid(start), printed);
}

// Maps the paper setting to the width used for layout. The columns for medium and large are the
// dots divided by 12, rounded down, for example 512 / 12 = 42 and 806 / 12 = 67; small fits more,
// except on 56mm.
void TestEscPosBuilder::paperTable_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("smallColumns");
    QTest::addColumn<int>("columns");
    QTest::newRow("58") << "58" << "56mm" << 384 << 32 << 32;
    QTest::newRow("56mm") << "56mm" << "56mm" << 384 << 32 << 32;
    // Blanks and case in the setting are ignored.
    QTest::newRow("72") << " 72 MM " << "72mm" << 512 << 48 << 42;
    QTest::newRow("80mm") << "80mm" << "80mm" << 576 << 56 << 48;
    QTest::newRow("empty") << "" << "80mm" << 576 << 56 << 48;
    // A width that is not in the table falls back to 80mm, just as an empty setting does, and is
    // not rounded to its nearest neighbour.
    QTest::newRow("100mm") << "100mm" << "80mm" << 576 << 56 << 48;
    QTest::newRow("112 MM") << "112 MM" << "112mm" << 806 << 78 << 67;
    QTest::newRow("FULL") << "FULL" << "112mm" << 806 << 78 << 67;
}

void TestEscPosBuilder::paperTable()
{
    QFETCH(QString, paper);
    QFETCH(QString, normalized);
    QFETCH(int, dots);
    QFETCH(int, smallColumns);
    QFETCH(int, columns);
    QCOMPARE(ReceiptTypography::normalizeReceiptWidth(paper), normalized);
    // Both functions have to agree on every paper in the table.
    QCOMPARE(ReceiptTypography::capToHead(paper), normalized);
    QCOMPARE(ReceiptTypography(paper, "small").paperWidthDots(), dots);
    QCOMPARE(ReceiptTypography(paper, "small").lineWidth(), smallColumns);
    QCOMPARE(ReceiptTypography(paper, "medium").lineWidth(), columns);
    QCOMPARE(ReceiptTypography(paper, "large").lineWidth(), columns);
    QCOMPARE(ReceiptTypography(paper, "Small").lineWidth(), columns); // exact comparison
}

// The widths match 28, 40 and 52 percent of the paper's dots, rounded to the nearest dot: on 56mm
// 384 dots give 107.52, 153.6 and 199.68, so 108, 154 and 200.
void TestEscPosBuilder::logoWidths_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("medium");
    QTest::addColumn<int>("large");
    QTest::newRow("56mm") << "56mm" << 108 << 154 << 200;
    QTest::newRow("72mm") << "72mm" << 143 << 205 << 266;
    QTest::newRow("80mm") << "80mm" << 161 << 230 << 300;
    QTest::newRow("112mm") << "112mm" << 226 << 322 << 419;
}

void TestEscPosBuilder::logoWidths()
{
    QFETCH(QString, paper);
    QFETCH(int, small);
    QFETCH(int, medium);
    QFETCH(int, large);
    QCOMPARE(ReceiptTypography::logoMaxWidthDotsFor(paper, "small"), small);
    QCOMPARE(ReceiptTypography::logoMaxWidthDotsFor(paper, "medium"), medium);
    // A size that is not known counts as medium.
    QCOMPARE(ReceiptTypography::logoMaxWidthDotsFor(paper, "anything"), medium);
    QCOMPARE(ReceiptTypography::logoMaxWidthDotsFor(paper, "large"), large);
}

// The token's size wins when it is a known one; otherwise the receipt's size applies, and medium
// when that is unknown too.
void TestEscPosBuilder::effectiveLogoSize_data()
{
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QString>("effective");
    QTest::newRow("token wins") << "large" << std::optional<QString>("small") << "small";
    QTest::newRow("token medium wins") << "large" << std::optional<QString>("medium") << "medium";
    QTest::newRow("token unknown") << "large" << std::optional<QString>("Huge") << "large";
    QTest::newRow("no token") << "small" << std::optional<QString>() << "small";
    QTest::newRow("receipt medium") << "medium" << std::optional<QString>() << "medium";
    // "LARGE" is not recognised because the comparison is exact, and "xl" is no size either, so
    // medium is left.
    QTest::newRow("receipt unknown") << "xl" << std::optional<QString>("LARGE") << "medium";
}

void TestEscPosBuilder::effectiveLogoSize()
{
    QFETCH(QString, receipt);
    QFETCH(std::optional<QString>, token);
    QFETCH(QString, effective);
    QCOMPARE(ReceiptTypography::effectiveLogoSize(receipt, token), effective);
    // The member function has to give the width for the paper after normalising, so "58" is
    // compared with "56mm".
    QCOMPARE(ReceiptTypography("58", "medium").logoMaxWidthDotsForToken(receipt, token),
             ReceiptTypography::logoMaxWidthDotsFor("56mm", effective));
}

// ESC, GS and DLE inside outside text reach the paper as "?".
void TestEscPosBuilder::outsideTextNeverBecomesACommand()
{
    // The literal holds a null character in the middle. QStringLiteral takes its length from the
    // array, so the characters after the null are part of the string.
    const QString hostile = QStringLiteral("x\x1b@\x1dV\x00\x10\x14\x01y");
    EscPosBuilder builder(paper80());
    builder.text(hostile);
    builder.row(hostile, hostile);
    builder.applyBlockStyle("title");
    builder.text(hostile);
    const QByteArray bytes = builder.build();
    // The builder's own commands may start with ESC or GS as well, so these checks look for whole
    // sequences from the input and not for a single ESC.
    QVERIFY(!bytes.contains("\x1b@"));
    QVERIFY(!bytes.contains(QByteArray("\x1dV\x00", 3)));
    QVERIFY(!bytes.contains('\x10'));
    // Control characters are replaced one for one: ESC and GS give one "?" each, and the null,
    // DLE, 0x14 and 0x01 after the "V" give four in a row.
    QVERIFY(bytes.contains("x?@?V????y"));
}

void TestEscPosBuilder::qrDataIsSentAsItIsUpToWhatTheCommandFrames()
{
    // Past a symbol's capacity the data still goes out: the printer decides.
    EscPosBuilder beyondASymbol(paper80());
    beyondASymbol.qrCode(QString(3000, u'a'));
    // The length field counts the data plus 3 bytes of command header, low byte first: 3003 is
    // 0x0BBB, so BB and then 0B are sent.
    QVERIFY(beyondASymbol.build().contains(QByteArray::fromHex("1d286b") + char((3000 + 3) & 0xFF) + char((3000 + 3) >> 8)));

    EscPosBuilder fits(paper80());
    fits.qrCode(QString(EscPosBuilder::maxQrStoreBytes, u'a'));
    // The largest accepted text fills the two-byte length field completely, FF FF. One byte more
    // could not be expressed in it.
    QVERIFY(fits.build().contains(QByteArray::fromHex("1d286bffff")));

    EscPosBuilder tooLong(paper80());
    // The expected warning has to be announced before the call. The test also fails if the warning
    // does not come, so data cannot be dropped silently.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QR data of 70000 bytes left out"));
    tooLong.qrCode(QString(70000, u'a'));
    // Nothing at all may be emitted here, since a command without its full data would make the
    // printer take what follows as QR content.
    QVERIFY(tooLong.build().isEmpty());
}

QTEST_GUILESS_MAIN(TestEscPosBuilder)
#include "tst_esc_pos_builder.moc"
