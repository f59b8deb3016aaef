/*
 * Drives the scan buffer key by key, without a window, and checks where the characters end up: as
 * a finished code or as text a person typed. A fresh scanner is built before each test, and its
 * two callbacks append to lists that the tests compare. Its clock is a plain counter: typing a
 * text moves it before every character, a single press leaves it alone, so the pace between keys
 * is exact. The idle flush runs on real time instead, so tests that depend on it wait in the event
 * loop. Order parsing, the delivery filter and the shortcut table are checked by direct calls,
 * largely from data tables.
 */
#include <QtTest>

#include "screens/register/input/order_barcode_scan.h"
#include "screens/register/input/register_shortcuts.h"
#include "screens/register/input/scanner_delivery_filter.h"

namespace {

// The modifier flags stay at their defaults; a test that needs Ctrl, Alt or Shift sets them on the
// returned press.
PosKeyPress keyOf(int key, const QString &text = {}, PosKeyPress::Phase phase = PosKeyPress::Phase::down)
{
    PosKeyPress press;
    press.key = key;
    press.text = text;
    press.phase = phase;
    return press;
}

// Qt's key codes for letters are the upper-case ones, while the text keeps the case typed: 'b'
// becomes Key_B with the text "b". Shift is not set for a capital.
PosKeyPress charKey(QChar c)
{
    const QChar upper = c.toUpper();
    return keyOf(upper.unicode(), QString(c));
}

} // namespace

// The wedge buffer, the delivery filter, the order-reference tests and the
// key binding table.
class TestOrderBarcodeScan : public QObject
{
    Q_OBJECT

    qint64 now = 1000;
    QStringList delivered;
    QStringList typed;
    std::unique_ptr<OrderBarcodeScan> scan;

    // Returns whether at least one of the characters was consumed. The first one also comes stepMs
    // after whatever happened before, which the tests on gaps count in.
    bool type(const QString &text, qint64 stepMs = 20, bool textField = false)
    {
        bool consumed = false;
        for (const QChar c : text) {
            now += stepMs;
            // The call stands before the ||, so each character is sent even after one was
            // consumed; the other way round the rest would be skipped.
            consumed = scan->handleKeyEvent(charKey(c), textField) || consumed;
        }
        return consumed;
    }
    // Does not move the clock: the key arrives at the same moment as the last one unless the test
    // adds time itself.
    bool press(const PosKeyPress &key, bool textField = false) { return scan->handleKeyEvent(key, textField); }

private slots:
    void init()
    {
        now = 1000;
        delivered.clear();
        typed.clear();
        // A new object for each test drops any buffer or pending flush left by the one before. The
        // clock callback reads the member, so a test changes the time by changing now.
        scan = std::make_unique<OrderBarcodeScan>([this](const QString &code) { delivered << code; },
                                                  [this] { return now; });
        scan->setTypingCallback([this](const QString &text) { typed << text; });
    }

    // The two results are independent. A number can be found in a text that is no order reference
    // ("T1-0042"), and a reference can hold no usable number ("ORD_55").
    void payloads_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("number"); // "" for none
        QTest::addColumn<bool>("reference");
        QTest::newRow("ORD-1042") << "ORD-1042" << "ORD-1042" << true;
        QTest::newRow("lower case") << "ord-1042" << "ORD-1042" << true;
        QTest::newRow("underscore prefix") << "ORD_2024-0007" << "ORD_2024-0007" << true;
        // The prefix alone makes it a reference; without a hyphen there is no number, unlike
        // "ORD_2024-0007".
        QTest::newRow("no hyphen") << "ORD_55" << "" << true;
        QTest::newRow("no prefix, no scheme") << "T1-0042" << "T1-0042" << false;
        QTest::newRow("link path") << "kovra://pos/order/1042" << "1042" << true;
        QTest::newRow("link query") << "https://shop.test/r?order_no=ord-77" << "ORD-77" << true;
        QTest::newRow("query name case") << "https://shop.test/r?Order_Number=a-1" << "A-1" << true;
        // Parameter names match in either case, so both count here and the last one gives the
        // number.
        QTest::newRow("later query wins") << "https://x.test/?order=A-1&ORDER=B-2" << "B-2" << true;
        // The same path as the link above but without a scheme: the number is still read, yet it
        // does not count as a reference.
        QTest::newRow("relative path") << "order/1042" << "1042" << false;
        QTest::newRow("percent escape") << "%41BC-1" << "ABC-1" << false;
        QTest::newRow("inside text") << "xx order-77 yy" << "ORDER-77" << false;
        QTest::newRow("spaces around") << "  ORD-9  " << "ORD-9" << true;
        QTest::newRow("empty") << "   " << "" << false;
        // A malformed escape never becomes a number.
        QTest::newRow("malformed escape") << "%4-ORD-1" << "" << false;
        QTest::newRow("malformed in path") << "kovra://pos/order/%zz" << "" << false;
        // Neither value will do: "ref" is not taken for an order, and "abc" is not accepted as a
        // number. The order parameter still makes it a reference.
        QTest::newRow("reference without number") << "https://x.test/?ref=1&order=abc" << "" << true;
        QTest::newRow("order last segment") << "kovra://pos/order" << "" << false;
    }
    void payloads()
    {
        QFETCH(QString, payload);
        QFETCH(QString, number);
        QFETCH(bool, reference);
        const std::optional<QString> parsed = OrderBarcodeScan::parseOrderNumber(payload);
        // No result and an empty one compare alike here, which lets the table write "" for none.
        QCOMPARE(parsed.value_or(QString()), number);
        QCOMPARE(OrderBarcodeScan::isOrderReference(payload), reference);
    }

    // For "..%252Fx" the first decoding gives "..%2Fx", the second "../x", and upper-casing
    // "../X". Decoding only once would leave the escape in the number.
    void pathSegmentDecodedTwice()
    {
        // The order segment is decoded once more: it may hold a slash or dots,
        // which the server call must encode as one segment.
        QCOMPARE(OrderBarcodeScan::parseOrderNumber(QStringLiteral("kovra://pos/order/..%252Fx")).value_or(QString()),
                 QStringLiteral("../X"));
        QCOMPARE(OrderBarcodeScan::parseOrderNumber(QStringLiteral("kovra://pos/order/a%252Fb")).value_or(QString()),
                 QStringLiteral("A/B"));
    }

    void wedgeCodeEndedByEnter()
    {
        // At a scanner's pace the characters are collected but not consumed; only the Enter that
        // ends the code is.
        QVERIFY(!type(QStringLiteral("ABC123")));
        QVERIFY(delivered.isEmpty());
        QVERIFY(press(keyOf(Qt::Key_Return, QStringLiteral("\r"))));
        QCOMPARE(delivered, QStringList{"ABC123"});
        // Enter with an empty buffer is not consumed and delivers nothing.
        QVERIFY(!press(keyOf(Qt::Key_Return, QStringLiteral("\r"))));
        QCOMPARE(delivered.size(), 1);
    }

    void terminators_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "\r";
        QTest::newRow("tab") << int(Qt::Key_Tab) << "\t";
        // The key is an ordinary J: the newline in the text is enough to end the code.
        QTest::newRow("newline text") << int(Qt::Key_J) << "\n";
    }
    void terminators()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        type(QStringLiteral("X1-9"));
        QVERIFY(press(keyOf(key, text)));
        QCOMPARE(delivered, QStringList{"X1-9"});
    }

    void idleFlushNeedsThreeCharacters()
    {
        type(QStringLiteral("ABC123"));
        // No terminator is sent, so the code can only come from the idle flush, which needs the
        // event loop this check spins.
        QTRY_COMPARE_WITH_TIMEOUT(delivered, QStringList{"ABC123"}, 3000);
        // Too short for a scan: what was typed goes to the search instead.
        type(QStringLiteral("AB"));
        QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 200); // nothing may come of the flush: only time passes
        QCOMPARE(delivered.size(), 1);
        // The flush empties the buffer even when the text is too short for a scan, so "AB" cannot
        // become the start of the next code.
        QCOMPARE(scan->buffer(), QString());
        QCOMPARE(typed, QStringList{"AB"});
    }

    // A person typing at normal speed is no scanner, Enter or not: the keys
    // go to the search, from the key that showed the pace on, consumed.
    void typingIsNoScan_data()
    {
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<bool>("scan");
        QTest::newRow("60 ms a key") << qint64(60) << false;
        // With the row below this pins the limit: 50 ms between keys still counts as a scanner, 51
        // ms as a person.
        QTest::newRow("51 ms") << qint64(51) << false;
        QTest::newRow("50 ms, a slow scanner") << qint64(50) << true;
        QTest::newRow("8 ms") << qint64(8) << true;
    }
    void typingIsNoScan()
    {
        QFETCH(qint64, stepMs);
        // This local hides the member of the same name, hence this->scan further down; type() and
        // press() still use the member.
        QFETCH(bool, scan);
        now += stepMs;
        // One key alone shows no pace, so the first is never consumed, however slow the typing.
        QVERIFY(!press(charKey(u'b')));
        now += stepMs;
        // The second key decides. At 60 ms it is consumed and "b", held until then, is handed over
        // with it as "bu"; at 50 ms both stay in the buffer.
        QCOMPARE(press(charKey(u'u')), !scan);
        if (!scan) {
            QCOMPARE(typed, QStringList{"bu"});
            // The search holds the focus from here on.
            QVERIFY(!type(QStringLiteral("rg"), stepMs, true));
        } else {
            type(QStringLiteral("rg"), stepMs);
        }
        press(keyOf(Qt::Key_Return, QStringLiteral("\r")));
        QTRY_VERIFY(!this->scan->flushPending()); // a flush still due has run
        QCOMPARE(delivered, scan ? QStringList{"burg"} : QStringList{});
        if (scan)
            QVERIFY(typed.isEmpty());
    }

    // Covers both sides of the pause that ends a run: a longer one drops the old characters, a
    // shorter one keeps them but shows a person at work.
    void gapStartsANewCode()
    {
        type(QStringLiteral("OLD"));
        // With the 10 ms step of the next character the gap is 761 ms, so "OLD" is discarded and
        // only "NEW" is delivered.
        now += 751;
        type(QStringLiteral("NEW"), 10);
        press(keyOf(Qt::Key_Tab, QStringLiteral("\t")));
        QCOMPARE(delivered, QStringList{"NEW"});
        // A pause that does not end the run shows a person typing.
        type(QStringLiteral("AB"));
        // With the default 20 ms step the gap is 750 ms: "C" still belongs to the run of "AB", and
        // the whole "ABC" goes to the search.
        now += 730;
        QVERIFY(type(QStringLiteral("C")));
        // The text has already been handed over, so the buffer is empty and Enter is left to
        // others.
        QVERIFY(!press(keyOf(Qt::Key_Return)));
        QCOMPARE(delivered, QStringList{"NEW"});
        QCOMPARE(typed, QStringList{"ABC"});
    }

    // Shift and Caps Lock between the characters must neither add to the code nor break the run,
    // since a scanner sends them around capitals.
    void modifiersAndRepeatsAreNotCharacters()
    {
        now += 10;
        QVERIFY(!press(keyOf(Qt::Key_Shift)));
        type(QStringLiteral("a"));
        QVERIFY(!press(keyOf(Qt::Key_Shift)));
        QVERIFY(!press(keyOf(Qt::Key_CapsLock)));
        type(QStringLiteral("B"));
        // Had the repeat or the release below counted, a "c" would stand in the delivered code.
        QVERIFY(!press(keyOf(Qt::Key_C, QStringLiteral("c"), PosKeyPress::Phase::repeat)));
        QVERIFY(!press(keyOf(Qt::Key_C, QStringLiteral("c"), PosKeyPress::Phase::up)));
        // A function key is no character and is never consumed.
        QVERIFY(!press(keyOf(Qt::Key_F3)));
        type(QStringLiteral("1"));
        // Sent without text: the key code alone ends the scan as well.
        press(keyOf(Qt::Key_Return));
        QCOMPARE(delivered, QStringList{"aB1"});
    }

    // Printable text wins; without it the key itself gives the character, as for Minus or Q. Keys
    // with no printable character give none, and neither do presses with Ctrl or Alt.
    void characters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("character"); // "" for none
        QTest::newRow("space counts") << int(Qt::Key_Space) << " " << 0 << " ";
        QTest::newRow("minus without text") << int(Qt::Key_Minus) << "" << 0 << "-";
        QTest::newRow("underscore without text") << int(Qt::Key_Underscore) << "" << 0 << "_";
        QTest::newRow("letter label") << int(Qt::Key_Q) << "" << 0 << "Q";
        QTest::newRow("shifted letter") << int(Qt::Key_Q) << "Q" << int(Qt::ShiftModifier) << "Q";
        // Same key and text as the Ctrl+A row below; only the modifier flag decides whether it is
        // an "A" or nothing.
        QTest::newRow("control text") << int(Qt::Key_A) << "\x01" << 0 << "A";
        QTest::newRow("delete text") << int(Qt::Key_Delete) << "\x7f" << 0 << "";
        QTest::newRow("arrow") << int(Qt::Key_Left) << "" << 0 << "";
        // Select-all in a field that just lost the focus is no "A".
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << "\x01" << int(Qt::ControlModifier) << "";
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "f" << int(Qt::AltModifier) << "";
        QTest::newRow("Ctrl+Shift+Minus") << int(Qt::Key_Minus) << "" << int(Qt::ControlModifier | Qt::ShiftModifier)
                                          << "";
    }
    void characters()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QString, character);
        PosKeyPress press = keyOf(key, text);
        press.ctrl = modifiers & Qt::ControlModifier;
        press.alt = modifiers & Qt::AltModifier;
        press.shift = modifiers & Qt::ShiftModifier;
        QCOMPARE(OrderBarcodeScan::characterOf(press).value_or(QString()), character);
    }

    void textFieldAndLockKeepKeysOut()
    {
        type(QStringLiteral("AB"));
        // Keys for a focused field never reach the buffer; it keeps what it had.
        // (These keys take no time, so the pace below stays a scanner's.)
        QVERIFY(!type(QStringLiteral("ZZZ"), 0, true));
        QVERIFY(!press(keyOf(Qt::Key_Return), true));
        QCOMPARE(scan->buffer(), QStringLiteral("AB"));
        bool locked = true;
        // Captured by reference and asked again for later keys, so changing the variable locks or
        // unlocks without setting the check anew.
        scan->setLockedCheck([&locked] { return locked; });
        type(QStringLiteral("123456"), 0);
        QVERIFY(!press(keyOf(Qt::Key_Return)));
        QCOMPARE(scan->buffer(), QStringLiteral("AB"));
        QVERIFY(delivered.isEmpty());
        locked = false;
        // The buffer outlived the lock: "C" joins the "AB" from before it, and neither the field's
        // "ZZZ" nor the locked digits slipped in between.
        type(QStringLiteral("C"));
        QVERIFY(press(keyOf(Qt::Key_Return)));
        QCOMPARE(delivered, QStringList{"ABC"});
    }

    void trimmedCode()
    {
        // Spaces are collected like other characters and removed only at the ends when the code is
        // delivered.
        type(QStringLiteral("  X-1 "));
        press(keyOf(Qt::Key_Return));
        QCOMPARE(delivered, QStringList{"X-1"});
    }

    // The second argument is true for a copy from the other source. Such a copy is refused when it
    // repeats the last accepted code within 2 s.
    void deliveryFilter()
    {
        qint64 t = 0;
        ScannerDeliveryFilter filter([&t] { return t; });
        QVERIFY(filter.accept(QStringLiteral("A"), false));
        t = 1999;
        QVERIFY(!filter.accept(QStringLiteral("A"), true)); // the other source's echo
        QVERIFY(filter.accept(QStringLiteral("A"), false)); // same source always passes
        t = 2100;
        // 2100 ms after the first copy but only 101 ms after the one accepted at 1999: each
        // accepted copy starts the window anew.
        QVERIFY(!filter.accept(QStringLiteral("A"), true));
        t = 4100; // 2 s after the last accepted copy
        QVERIFY(filter.accept(QStringLiteral("A"), true));
        QVERIFY(filter.accept(QStringLiteral("B"), false));
        // "A" was accepted at this very moment, but "B" came after it: only the last accepted code
        // is compared.
        QVERIFY(filter.accept(QStringLiteral("A"), true));
    }

    void bindings_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("intent"); // "" for none
        using I = RegisterShortcutIntent;
        // Plain ints, because the table's column is an int and the flags are combined with |
        // before they are stored.
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, meta = Qt::MetaModifier,
                  alt = Qt::AltModifier, keypad = Qt::KeypadModifier;
        QTest::newRow("slash") << int(Qt::Key_Slash) << 0 << registerShortcutIntentName(I::focusSearch);
        QTest::newRow("shift slash") << int(Qt::Key_Slash) << shift << "";
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << registerShortcutIntentName(I::park);
        QTest::newRow("F3") << int(Qt::Key_F3) << 0 << registerShortcutIntentName(I::pay);
        QTest::newRow("shift enter") << int(Qt::Key_Return) << shift << registerShortcutIntentName(I::pay);
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "";
        // Keypad Enter is a key of its own and does not pay with Shift, though the keypad flag by
        // itself does no harm, as the F3 row at the end shows.
        QTest::newRow("shift keypad enter") << int(Qt::Key_Enter) << (shift | keypad) << "";
        QTest::newRow("F4") << int(Qt::Key_F4) << 0 << registerShortcutIntentName(I::openHeld);
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << registerShortcutIntentName(I::openHeld);
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << registerShortcutIntentName(I::lock);
        QTest::newRow("meta L") << int(Qt::Key_L) << meta << registerShortcutIntentName(I::lock);
        QTest::newRow("ctrl L") << int(Qt::Key_L) << ctrl << registerShortcutIntentName(I::lock);
        QTest::newRow("shift ctrl L") << int(Qt::Key_L) << (shift | ctrl) << "";
        QTest::newRow("shift delete") << int(Qt::Key_Delete) << shift << registerShortcutIntentName(I::clearCart);
        QTest::newRow("shift backspace") << int(Qt::Key_Backspace) << shift
                                         << registerShortcutIntentName(I::clearCart);
        QTest::newRow("ctrl shift delete") << int(Qt::Key_Delete) << (shift | ctrl) << "";
        QTest::newRow("F11") << int(Qt::Key_F11) << 0 << registerShortcutIntentName(I::fullscreen);
        QTest::newRow("ctrl meta F") << int(Qt::Key_F) << (ctrl | meta) << registerShortcutIntentName(I::fullscreen);
        // Modifiers must match exactly: F needs Ctrl and Meta together, just as L accepts either
        // one but not Ctrl with Shift.
        QTest::newRow("ctrl F") << int(Qt::Key_F) << ctrl << "";
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << registerShortcutIntentName(I::shortcutsHelp);
        QTest::newRow("alt F3") << int(Qt::Key_F3) << alt << "";
        QTest::newRow("F3 on keypad flag") << int(Qt::Key_F3) << keypad << registerShortcutIntentName(I::pay);
    }
    void bindings()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, intent);
        // The text is left empty, so the intent has to follow from the key and its modifiers
        // alone.
        const PosKeyPress press = PosKeyPress::fromQml(key, modifiers, QString(), false);
        const std::optional<RegisterShortcutIntent> found = registerShortcutIntentFor(press);
        QCOMPARE(found ? registerShortcutIntentName(*found) : QString(), intent);
        // Auto-repeat fires too; a release never does.
        const PosKeyPress repeat = PosKeyPress::fromQml(key, modifiers, QString(), true);
        // Compared with the expected intent, so a combination without a binding must not gain one
        // by being held down.
        QCOMPARE(registerShortcutIntentFor(repeat).has_value(), !intent.isEmpty());
        PosKeyPress up = press;
        up.phase = PosKeyPress::Phase::up;
        QVERIFY(!registerShortcutIntentFor(up));
    }
};

// The macro supplies the application object and event loop that the idle flush needs in order to
// fire.
QTEST_MAIN(TestOrderBarcodeScan)
#include "tst_order_barcode_scan.moc"
