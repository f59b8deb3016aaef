/*
 * Feeds codes to PosScanDispatch the way a scanner or the scan-to-print dialog would, and checks
 * what comes of them: a cart line, a printed receipt, a toast or nothing. The init slot signs a
 * ShellRig in against a local fake server with the menu from scanBootstrap, then gives the
 * dispatcher neighbours that write into lists of the test object. Receipts are fetched from that
 * server, so the path sent can be checked as well as the steps after it: print, history, kitchen
 * and printer status. The last two tests work on the ScanToPrintHistory store alone. The
 * dispatcher is given plain pointers into the rig, so init builds the rig first and cleanup takes
 * it down last.
 */
#include <QtTest>

#include "../pos_shell_fixture.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/input/pos_register_input_state.h"
#include "screens/register/input/pos_scan_dispatch.h"
#include "services/pos_preference_values.h"
#include "services/printing/print_skipped.h"
#include "services/printing/scan_to_print_history.h"
#include "support/recording_printing.h"

using namespace shell_fixture;

namespace {

// Expects the number already percent-encoded and adds it unchanged, so a test can state the exact
// bytes on the wire: "A%2FB" gives "/api/v1/pos/orders/A%2FB/receipt".
const QByteArray receiptPath(const QByteArray &encodedNumber)
{
    return "/api/v1/pos/orders/" + encodedNumber + "/receipt";
}

// Item 13 is scanned by barcode and SKU, item 11's variant 7 by its own
// barcode, item 12 (with options) by barcode; item 14 is outside its slot.
QJsonObject scanBootstrap()
{
    // Qt's JSON containers hand out copies, so a change deep inside has no effect until each level
    // is written back: variant into variants, variants into item, items into mains, mains into
    // categories, categories into boot.
    QJsonObject boot = sale_fixture::menuBootstrap();
    QJsonArray categories = boot.value("categories").toArray();
    QJsonObject mains = categories.at(0).toObject();
    QJsonArray items = mains.value("menu_items").toArray();
    QJsonArray tagged;
    for (const QJsonValue &value : items) {
        QJsonObject item = value.toObject();
        const int id = item.value("id").toInt();
        if (id == 13) {
            item.insert("barcode", "4006381333931");
            item.insert("sku", "NAAN-1");
        } else if (id == 12) {
            item.insert("barcode", "5012345678900");
        } else if (id == 11) {
            QJsonArray variants = item.value("variants").toArray();
            QJsonObject large = variants.at(0).toObject();
            large.insert("barcode", "5000000050020");
            variants.replace(0, large);
            item.insert("variants", variants);
        }
        // Items without a matching id are appended unchanged, so the rest of the fixture menu
        // stays in place.
        tagged.append(item);
    }
    // The barcode sits on the variant alone, so the scan must find item 14 through its variant and
    // still honour the schedule of the item, which says it is not live now.
    tagged.append(QJsonObject{
        {"id", 14},
        {"name", "Brunch plate"},
        {"price", 9},
        {"schedule", QJsonObject{{"mode", "scheduled"}, {"is_live_now", false}}},
        {"variants", QJsonArray{QJsonObject{{"id", 41}, {"name", "Full"}, {"price", 9}, {"barcode", "7770000000011"}}}}});
    mains.insert("menu_items", tagged);
    categories.replace(0, mains);
    boot.insert("categories", categories);
    return boot;
}

// Stands in for the kitchen: it notes the order number it was asked to clear and answers with a
// fixed value, so no request for the kitchen ticket reaches the server.
class RecordingKitchen : public KitchenController
{
public:
    using KitchenController::KitchenController;
    QCoro::Task<bool> clearHandoffForOrderNumber(QString orderNumber) override
    {
        cleared << orderNumber;
        co_return matches;
    }
    QStringList cleared;
    bool matches = true;
};

} // namespace

// The one road of every scanned or submitted code, against the loopback server.
class TestScanDispatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellRig> r;
    std::unique_ptr<PosScanDispatch> dispatch;
    // Lives as long as the test object, unlike the services rebuilt in init, so its handPrinted
    // list has to be emptied there before each test.
    RecordingPrintJobCoordinator printJobs;
    std::unique_ptr<RecordingPrinterStatusService> printerStatus;
    std::unique_ptr<RecordingKitchen> kitchen;
    QStringList printed;
    QStringList taps;
    QStringList alreadyPrinted;
    QList<PosConfirmRequest> confirms;
    bool confirmAnswer = true;
    // While unset it equals neither word, so the print neighbour goes through to the journal.
    std::optional<QString> printFailure; // "skipped" or "printer"
    // Unset stands for a dialog closed without a number.
    std::optional<QString> dialogAnswer;

    PosController &c() { return r->c(); }

private slots:
    void init()
    {
        r = std::make_unique<ShellRig>();
        Rig &rig = r->rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session(42, true));
        // The server's answers are queued before initialize() runs, because start-up asks for the
        // profile and the menu and must reach the ready phase on them.
        rig.answerMe(profileJson(sale_fixture::registerKeys, true));
        rig.answerBootstrap(scanBootstrap());
        rig.make(sale_fixture::saleTimings());
        posWait(rig.controller->initialize());
        QCOMPARE(rig.controller->phase(), PosAppPhase::ready);

        // Qt Test runs all slots on one object, so whatever the previous test recorded is still
        // here and would spoil the counts.
        printed.clear();
        taps.clear();
        alreadyPrinted.clear();
        confirms.clear();
        confirmAnswer = true;
        printFailure.reset();
        dialogAnswer.reset();
        printJobs.handPrinted.clear();
        printerStatus = std::make_unique<RecordingPrinterStatusService>();
        // Built on the rig's api pointer, which is why cleanup drops the kitchen before the rig.
        kitchen = std::make_unique<RecordingKitchen>(rig.api.get(), &printJobs);

        dispatch = std::make_unique<PosScanDispatch>();
        dispatch->setController(rig.controller.get());
        dispatch->setPrintJobs(&printJobs);
        dispatch->setPrinterStatus(printerStatus.get());
        dispatch->setKitchen(kitchen.get());
        PosScanNeighbours n;
        // These neighbours are coroutines: parameters passed by value live in the coroutine frame,
        // but captures stay in the lambda object. The dispatcher's stored copy must therefore
        // outlive any call still running.
        n.confirm = [this](PosConfirmRequest request) -> QCoro::Task<bool> {
            confirms << request;
            co_return confirmAnswer;
        };
        n.itemTap = [this](MenuItem item) -> QCoro::Task<void> {
            taps << item.name;
            co_return;
        };
        // The receipt comes from the server; the printer is a journal.
        PosApi *api = rig.api.get();
        // The receipt is fetched before the failure switch is looked at. A fetch that throws
        // leaves at once, and the "skipped" and "printer" cases need a reply set on the server to
        // get as far as their own exception.
        n.printOrderByNumber = [this, api](QString number, PosSession session, bool handoff) -> QCoro::Task<void> {
            const QJsonObject receipt = co_await api->fetchReceiptByOrderNumber(session, handoff, number);
            if (printFailure == u"skipped")
                throw PrintSkipped(QStringLiteral("Receipt has no printable content."));
            if (printFailure == u"printer")
                throw PosStateError(QStringLiteral("Printer offline"));
            // The bool is written as 1 or 0, and a receipt without a number leaves the last field
            // empty. A line can thus read "ORD-1042 handoff=1 ORD-1042" or end in a blank, as in
            // "ORD-7 handoff=0 ".
            printed << QStringLiteral("%1 handoff=%2 %3").arg(number).arg(handoff).arg(receipt.value("number").toString());
        };
        n.showAlreadyPrinted = [this](QString number) -> QCoro::Task<void> {
            alreadyPrinted << number;
            co_return;
        };
        n.scanToPrintDialog = [this]() -> QCoro::Task<std::optional<QString>> { co_return dialogAnswer; };
        dispatch->setNeighbours(n);
    }

    void cleanup()
    {
        // The dispatcher goes first because it was given raw pointers to the kitchen and to the
        // rig's controller; the kitchen in turn was given the rig's api.
        dispatch.reset();
        kitchen.reset();
        r.reset();
    }

    void itemMatches()
    {
        // SKU adds the plain item through the item tap; a variant's own code adds that variant.
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral(" naan-1 "))));
        // The code was lower case with blanks around it, so this also covers trimming and case
        // folding against the SKU "NAAN-1". The tap neighbour just records the name, so Naan never
        // reaches the cart in this test.
        QCOMPARE(taps, QStringList{"Naan"});
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("5000000050020"))));
        QCOMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().variant->id, 7);
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("5000000050020"))));
        // Scanning the same variant twice raises the quantity of its line; a second line would
        // leave the first at 1.
        QCOMPARE(c().cart().first().quantity, 2);
        // An item with options goes to the item flow, not straight onto the ticket.
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("5012345678900"))));
        QCOMPARE(taps, (QStringList{"Naan", "Lassi"}));
        QCOMPARE(c().cart().size(), 1);
        QVERIFY(confirms.isEmpty());
    }

    // With no catalog on screen a scanned item takes the catalog's own tap: an
    // item with options opens its sheet, a plain one is added.
    void scanWithoutACatalogTakesTheCatalogTap()
    {
        // The opener is installed through a static function and holds a reference to this local
        // list. The scope guard below removes it even when a failed check returns early, so no
        // later test can call into a list that is gone.
        QStringList sheets;
        PosCatalogState::installModifierSheetOpener([&sheets](MenuItem item) -> QCoro::Task<void> {
            sheets << item.name;
            co_return;
        });
        const auto uninstall = qScopeGuard([] { PosCatalogState::installModifierSheetOpener({}); });
        PosRegisterInputState input;
        input.setControllerObject(r->rig.controller.get());
        input.confirm = [this](PosConfirmRequest request) -> QCoro::Task<bool> {
            confirms << request;
            co_return confirmAnswer;
        };

        QVERIFY(posWait(input.submitSearchAsync(QStringLiteral("5012345678900"), nullptr)));
        QCOMPARE(sheets, QStringList{"Lassi"});
        QVERIFY(c().cart().isEmpty());

        // Same barcode family as in itemMatches, but no dispatcher neighbour catches the tap here,
        // so the plain item really lands in the cart.
        QVERIFY(posWait(input.submitSearchAsync(QStringLiteral("4006381333931"), nullptr)));
        QCOMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().item.name, QStringLiteral("Naan"));
        QVERIFY(confirms.isEmpty());
        input.dispose();
    }

    void offSlotVariantAsksOnce()
    {
        // Declining still yields true: the code was recognised, and false is kept for a code that
        // matches nothing. The cart has to stay empty.
        confirmAnswer = false;
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("7770000000011"))));
        QCOMPARE(confirms.size(), 1);
        QVERIFY(c().cart().isEmpty());
        confirmAnswer = true;
        posWait(dispatch->handleScannedPayload(QStringLiteral("7770000000011")));
        posWait(dispatch->handleScannedPayload(QStringLiteral("7770000000011")));
        // Three scans, two questions: the first was declined, the second asked again and was
        // accepted, the third added to the quantity without asking.
        QCOMPARE(confirms.size(), 2);
        QCOMPARE(c().cart().first().quantity, 2);
    }

    void missesAndQuietMisses()
    {
        // An underscore does not make an order number, so "ORD_55" is looked up as a barcode. The
        // toast shows it without the surrounding blanks.
        QVERIFY(!posWait(dispatch->handleScannedPayload(QStringLiteral(" ORD_55 "))));
        QCOMPARE(r->toasts.errors(), QStringList{"No menu item for barcode ORD_55"});
        // The second argument asks for a quiet miss: the result is still false, but the toast
        // count stays at the one from the scan before.
        QVERIFY(!posWait(dispatch->handleScannedPayload(QStringLiteral("paneer"), true)));
        QCOMPARE(r->toasts.toasts.size(), 1);
        // A number without the ORD prefix or a link is no reference either.
        QVERIFY(!posWait(dispatch->handleScannedPayload(QStringLiteral("T1-0042"), true)));
        // An untouched receipt path shows that the code was never taken for an order, which the
        // false result alone would not tell.
        QVERIFY(r->rig.server.requestsTo("GET", receiptPath("T1-0042")).isEmpty());
    }

    void orderPrintsOncePerBranch()
    {
        // The reply is registered for the upper-case path, so the lower-case scan below finds it
        // only if the number is upper-cased before the request.
        r->rig.server.setReply("GET", receiptPath("ORD-1042"),
                               FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"number", "ORD-1042"}}}}));
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("ord-1042"))));
        QCOMPARE(printed, QStringList{"ORD-1042 handoff=1 ORD-1042"});
        const RecordedRequest request = r->rig.server.requestsTo("GET", receiptPath("ORD-1042")).first();
        QCOMPARE(request.queryValue("handoff"), QStringLiteral("1"));
        QCOMPARE(printJobs.handPrinted, QStringList{"receipt ORD-1042"});
        // A successful handoff print also clears the ticket, marks the job as printed by hand and
        // refreshes the printer status with false; the printer failure in failures() passes true
        // instead.
        QCOMPARE(kitchen->cleared, QStringList{"ORD-1042"});
        QCOMPARE(printerStatus->refreshes, QList<bool>{false});
        QCOMPARE(r->toasts.messages().last(), QStringLiteral("Printed ORD-1042 and cleared the kitchen ticket"));
        // The flag must drop once the print is over, or the next scan would be treated as arriving
        // during a print.
        QVERIFY(!dispatch->scanPrinting());

        // Again in the same branch: the dialog, nothing printed.
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-1042"))));
        QCOMPARE(alreadyPrinted, QStringList{"ORD-1042"});
        QCOMPARE(printed.size(), 1);
        QVERIFY(!dispatch->scanPrinting());
        // The history key joins branch and number, and the lookup trims and upper-cases. So "
        // ord-1042" is found for branch 9, while the same number is still unprinted for branch 8.
        QVERIFY(posWait(ScanToPrintHistory::hasPrinted(9, QStringLiteral(" ord-1042"))));
        QVERIFY(!posWait(ScanToPrintHistory::hasPrinted(8, QStringLiteral("ORD-1042"))));
    }

    void handoffOffLeavesTheKitchenAlone()
    {
        ScanToPrintSettings::setClearHandoffOnScanPrint(false);
        // The kitchen would report a match if asked, so an empty cleared list below comes from the
        // setting and not from a kitchen with nothing to clear.
        kitchen->matches = true;
        r->rig.server.setReply("GET", receiptPath("ORD-7"), FakeReply::json(200, QJsonObject{}));
        // A link is a second way to name an order: its last segment is taken out and upper-cased,
        // giving ORD-7.
        posWait(dispatch->handleScannedPayload(QStringLiteral("kovra://pos/order/ord-7")));
        QCOMPARE(printed, QStringList{"ORD-7 handoff=0 "});
        // With the setting off, the server must not be told of a handoff either, so the query
        // value has to be empty and not "1".
        QVERIFY(r->rig.server.requestsTo("GET", receiptPath("ORD-7")).first().queryValue("handoff").isEmpty());
        QVERIFY(kitchen->cleared.isEmpty());
        QCOMPARE(r->toasts.messages().last(), QStringLiteral("Printed ORD-7"));
    }

    void failures()
    {
        // 404: the not-found toast, no history; scanning again asks the server again.
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-404"))));
        QCOMPARE(r->toasts.errors().last(), QStringLiteral("Order ORD-404 not found"));
        QVERIFY(!posWait(ScanToPrintHistory::hasPrinted(9, QStringLiteral("ORD-404"))));
        posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-404")));
        // Two scans, two requests: a failed fetch leaves no history entry that would turn the
        // retry into the already-printed dialog.
        QCOMPARE(r->rig.server.requestsTo("GET", receiptPath("ORD-404")).size(), 2);
        QVERIFY(alreadyPrinted.isEmpty());
        // An unknown order says nothing about the printer, so its status is not refreshed.
        QVERIFY(printerStatus->refreshes.isEmpty());

        r->rig.server.setReply("GET", receiptPath("ORD-5"), FakeReply::json(200, QJsonObject{}));
        printFailure = QStringLiteral("skipped");
        posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-5")));
        QCOMPARE(r->toasts.toasts.last().message, QStringLiteral("Receipt has no printable content."));
        // Nothing to print is told as plain information, not as an error, and it is not entered in
        // the history either. That is why ORD-5 can be scanned again for the next case.
        QVERIFY(!r->toasts.toasts.last().error);
        QVERIFY(!posWait(ScanToPrintHistory::hasPrinted(9, QStringLiteral("ORD-5"))));

        printFailure = QStringLiteral("printer");
        posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-5")));
        // Exactly one entry: the printer error added it, while the 404 and the skipped receipt
        // before it added none.
        QCOMPARE(printerStatus->refreshes, QList<bool>{true});
        QCOMPARE(r->toasts.errors().last(), QStringLiteral("Printer offline"));
        QVERIFY(!dispatch->scanPrinting());
        QVERIFY(printJobs.handPrinted.isEmpty());
    }

    void secondScanWhilePrintingIsDropped()
    {
        r->rig.server.setReply("GET", receiptPath("ORD-8"), FakeReply::json(200, QJsonObject{}).delayed(150));
        // A QCoro task starts running when it is called and goes on until its first real wait. The
        // flag can therefore be checked on the next line without awaiting, while the delayed reply
        // holds the first print open.
        QCoro::Task<bool> first = dispatch->handleScannedPayload(QStringLiteral("ORD-8"));
        QVERIFY(dispatch->scanPrinting());
        // The dropped scan returns true, since it is a known order and not a miss. It causes
        // neither a second request nor the already-printed dialog.
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-8"))));
        posWait(std::move(first));
        QCOMPARE(printed.size(), 1);
        QCOMPARE(r->rig.server.requestsTo("GET", receiptPath("ORD-8")).size(), 1);
        QVERIFY(alreadyPrinted.isEmpty());
    }

    void linkSegmentStaysOneSegment_data()
    {
        // The slash in the payload is escaped twice. For "a%252Fb" the server must see "A%2FB":
        // letters upper-cased and the slash still escaped, so the number cannot split into two
        // path segments.
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("dot dot slash") << "kovra://pos/order/..%252Fx" << QByteArray("..%2FX");
        QTest::newRow("inner slash") << "kovra://pos/order/a%252Fb" << QByteArray("A%2FB");
    }
    void linkSegmentStaysOneSegment()
    {
        QFETCH(QString, payload);
        QFETCH(QByteArray, encoded);
        QVERIFY(posWait(dispatch->handleScannedPayload(payload)));
        const QList<RecordedRequest> requests = r->rig.server.requests();
        QList<QByteArray> receiptPaths;
        // Collects whatever receipt path was requested rather than asking for the expected one, so
        // an extra or differently encoded request also fails the comparison.
        for (const RecordedRequest &request : requests) {
            if (request.path.endsWith("/receipt"))
                receiptPaths << request.path;
        }
        QCOMPARE(receiptPaths, QList<QByteArray>{receiptPath(encoded)});
        QVERIFY(printed.isEmpty());
    }

    void dotSegmentsAreRefused()
    {
        // The segment is ".." escaped twice. Put into the path as it is, "/orders/../receipt"
        // would resolve to a different address one level up; that one also ends in "/receipt", so
        // the loop below catches both forms.
        posWait(dispatch->handleScannedPayload(QStringLiteral("kovra://pos/order/%252E%252E")));
        for (const RecordedRequest &request : r->rig.server.requests())
            QVERIFY2(!request.path.endsWith("/receipt"), request.path.constData());
        // The refusal is visible to the cashier as an error toast, yet it neither touches the
        // printer status nor leaves the printing flag set.
        QVERIFY(!r->toasts.errors().isEmpty());
        QVERIFY(printerStatus->refreshes.isEmpty());
        QVERIFY(!dispatch->scanPrinting());
    }

    void withoutSessionNothingHappens()
    {
        // Logging out takes the session away. The order code still counts as handled, but it must
        // not lead to a request or leave the flag up.
        posWait(c().logout());
        QVERIFY(posWait(dispatch->handleScannedPayload(QStringLiteral("ORD-1"))));
        QVERIFY(r->rig.server.requestsTo("GET", receiptPath("ORD-1")).isEmpty());
        QVERIFY(!dispatch->scanPrinting());
    }

    void goneScreenStopsQuietly()
    {
        r->rig.server.setReply("GET", receiptPath("ORD-9"), FakeReply::json(200, QJsonObject{}).delayed(100));
        QCoro::Task<bool> running = dispatch->handleScannedPayload(QStringLiteral("ORD-9"));
        // Disposes while the reply is still 100 ms away, so the dispatcher resumes after its
        // screen is gone. The print neighbour runs to its end, and the steps after it (kitchen,
        // status, toast) must be left out.
        dispatch->dispose();
        posWait(std::move(running));
        QCOMPARE(printed.size(), 1); // what the server did stays done
        QVERIFY(kitchen->cleared.isEmpty());
        QVERIFY(printerStatus->refreshes.isEmpty());
        QVERIFY(!r->toasts.messages().contains(QStringLiteral("Printed ORD-9")));
    }

    void scanToPrintDialog()
    {
        r->rig.server.setReply("GET", receiptPath("ORD-12"), FakeReply::json(200, QJsonObject{}));
        // dialogAnswer is still unset, so this first run is a cancelled dialog and must print
        // nothing.
        posWait(dispatch->openScanToPrintDialog());
        QVERIFY(printed.isEmpty());
        dialogAnswer = QStringLiteral("ORD-12");
        posWait(dispatch->openScanToPrintDialog());
        QCOMPARE(printed.size(), 1);
        // A typed miss is reported.
        dialogAnswer = QStringLiteral("nothing");
        posWait(dispatch->openScanToPrintDialog());
        QCOMPARE(r->toasts.errors().last(), QStringLiteral("No menu item for barcode nothing"));
    }

    void historyStore()
    {
        // The stored key is the branch, a colon and the trimmed, upper-cased number: branch 7 with
        // "  a-12 " becomes "7:A-12".
        posWait(ScanToPrintHistory::markPrinted(7, QStringLiteral("  a-12 ")));
        QCOMPARE(ScanToPrintHistory::read(), QStringList{"7:A-12"});
        // A blank number trims to nothing, and marking it must not make an empty number count as
        // printed.
        posWait(ScanToPrintHistory::markPrinted(7, QStringLiteral("  ")));
        QVERIFY(!posWait(ScanToPrintHistory::hasPrinted(7, QString())));
        // Not a list: read as empty, overwritten by the next mark.
        pos_preferences::write(ScanToPrintHistory::preferenceKey, QStringLiteral("{\"7:A-12\":1}"));
        QVERIFY(ScanToPrintHistory::read().isEmpty());
    }

    // The newest 500 stay, whatever their text order; still a JSON array.
    void historyKeepsTheNewest()
    {
        // Fills the store exactly to its limit with 5:B-0000 to 5:B-0499, padded to four digits,
        // so one more mark forces an entry out.
        QStringList keys;
        for (int i = 0; i < 500; ++i)
            keys << QStringLiteral("5:B-%1").arg(i, 4, 10, QLatin1Char('0'));
        pos_preferences::write(ScanToPrintHistory::preferenceKey,
                               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson()));
        posWait(ScanToPrintHistory::markPrinted(1, QStringLiteral("A-1"))); // sorts first, yet newest
        QVERIFY(posWait(ScanToPrintHistory::hasPrinted(1, QStringLiteral("A-1"))));
        QStringList stored = ScanToPrintHistory::read();
        QCOMPARE(stored.size(), 500);
        // 500 entries and one new make 501, so 5:B-0000 at the front is dropped. Had the list been
        // sorted by text, 1:A-1 would stand first instead of last.
        QCOMPARE(stored.first(), QStringLiteral("5:B-0001")); // the oldest went
        QCOMPARE(stored.last(), QStringLiteral("1:A-1"));
        // Printed again: it becomes the newest instead of a second entry.
        posWait(ScanToPrintHistory::markPrinted(5, QStringLiteral("b-0001")));
        // 5:B-0001 moves from the front to the end, so the size stays at 500 and no other entry is
        // pushed out.
        stored = ScanToPrintHistory::read();
        QCOMPARE(stored.size(), 500);
        QCOMPARE(stored.last(), QStringLiteral("5:B-0001"));
        const QJsonDocument document =
            QJsonDocument::fromJson(pos_preferences::text(ScanToPrintHistory::preferenceKey).value_or(QString()).toUtf8());
        QVERIFY(document.isArray());
        QCOMPARE(document.array().size(), 500);
    }
};

// The test class is declared in a .cpp file, so moc's output for it has to be included below the
// class; without it the slots have no meta-object code to link against.
QTEST_MAIN(TestScanDispatch)
#include "tst_scan_dispatch.moc"
