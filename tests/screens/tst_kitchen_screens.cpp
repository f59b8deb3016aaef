// The kitchen screens' state classes without QML: the kitchen vocabulary,
// the ticket card in its looks, the board and dock lists, the filter chips,
// the carousel and the filter order dialog.
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTimer>

#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "screens/kitchen/kitchen_board_state.h"
#include "screens/kitchen/kitchen_channel_filter.h"
#include "screens/kitchen/kitchen_dock_panel_state.h"
#include "screens/kitchen/kitchen_filter_carousel_state.h"
#include "screens/kitchen/kitchen_filter_state.h"
#include "screens/kitchen/kitchen_order_card_state.h"
#include "screens/kitchen/kitchen_theme.h"
#include "screens/kitchen/kot_filter_order_dialog_state.h"
#include "support/fake_kitchen_routes.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/recording_printing.h"
#include "theme/pos_theme.h"
#include "utils/kitchen_board.h"

using namespace std::chrono_literals;

namespace {

// A fixed moment that the card tests pass in wherever an age is worked out, so labels such as
// "20m" and the urgent flag do not depend on when the tests run. Tickets that come through the
// server are dated from the real clock instead; see ticketJson.
const QDateTime now(QDate(2026, 7, 1), QTime(12, 0));

// Leaving status out gives a line with no kitchen status at all, which is not the same as an empty
// string.
KitchenBoardItem item(qint64 id, const QString &name, qint64 quantity = 1, std::optional<QString> status = {})
{
    KitchenBoardItem line;
    line.id = id;
    line.menuItemName = name;
    line.quantity = quantity;
    line.kitchenStatus = status;
    return line;
}

KitchenBoardOrder ticket(qint64 ticketId = 1, int items = 1)
{
    KitchenBoardOrder order;
    order.id = ticketId * 10;
    order.kitchenTicketId = ticketId;
    order.orderNumber = QStringLiteral("A-%1").arg(ticketId);
    order.createdAt = now.addSecs(-120);
    for (int i = 0; i < items; ++i)
        order.items << item(100 + i, QStringLiteral("Dish %1").arg(i));
    return order;
}

// Returns a copy, so the lane outlives the temporary list it is found in. With queue left at true
// the list includes the "confirmed" lane beside "new", "preparing" and "ready".
KitchenLane lane(const QString &key, bool queue = true)
{
    for (const KitchenLane &l : kitchenLanesFor(queue)) {
        if (l.key == key)
            return l;
    }
    // A key that no lane has still yields a usable lane, with an action key the vocabulary does
    // not know, so the caller needs no check for a missing one.
    return KitchenLane{key, {}, QStringLiteral("ready"), QStringLiteral("unknownKey"), {}, {}};
}

// A host that records what the cards ask of it.
class RecordingHost : public KitchenCardHost
{
public:
    // One text per request, in the order the requests arrive. Tests compare the whole list, so a
    // call too many or in the wrong place fails as surely as a missing one.
    QStringList calls;
    int printsRunning = 0;
    std::function<void()> finishPrint;

    RecordingHost()
    {
        // The order is taken by value because the coroutine suspends below: a reference could
        // dangle by the time it resumes. The call is noted before the wait, so it stands in the
        // log as soon as printing begins.
        setPrintKot([this](KitchenBoardOrder order, std::function<bool()>) -> QCoro::Task<void> {
            calls << QStringLiteral("print %1").arg(order.orderNumber);
            ++printsRunning;
            QTimer timer;
            timer.setSingleShot(true);
            // Keeps the print running for 50 ms, long enough for a test to see the card as
            // printing and to press print a second time meanwhile. The timer needs a turning event
            // loop, which QTRY_VERIFY gives.
            timer.start(50);
            co_await timer;
            --printsRunning;
        });
    }

    void advance(const QVariant &order, const QString &laneKey, const QString &status) override
    {
        // The variant must carry a board order, since the result of unwrap is dereferenced
        // directly. A typical entry reads "advance A-1 new confirmed": number, lane, then the
        // status asked for.
        calls << QStringLiteral("advance %1 %2 %3").arg(unwrap(order)->orderNumber, laneKey, status);
    }
    void bump(const QVariant &order) override { calls << QStringLiteral("bump %1").arg(unwrap(order)->orderNumber); }
    void toggleItem(const QVariant &, qint64 itemId, const QString &status) override
    {
        // The order is left out of the text. A plain tap brings an empty status, so its entry ends
        // in a space, as in "item 6 ", while a serve reads "item 6 delivered".
        calls << QStringLiteral("item %1 %2").arg(itemId).arg(status);
    }

protected:
    void rebuild() override {}
};

// Flattens the marks to "caption|value" so that a test can compare them as one list, order
// included. A mark without a caption starts with the bar, as in "|A-1".
QStringList marksOf(const QVariantMap &view)
{
    QStringList out;
    for (const QVariant &mark : view.value("marks").toList()) {
        const QVariantMap m = mark.toMap();
        out << (m.value("caption").toString() + QLatin1Char('|') + m.value("value").toString());
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init() before each run. The controllers the
// tests create keep pointers to api and printJobs, so these are members and outlive them.
class TestKitchenScreens : public QObject
{
    Q_OBJECT

private:
    PreferenceSandbox sandbox;
    FakePosServer server;
    // Replaced in init(), and once more within a test that first lets the board fail. Answers must
    // be put on the current object, after the install.
    std::shared_ptr<FakeKitchenRoutes> routes;
    PosApi api;
    RecordingPrintJobCoordinator printJobs;

    PosSession session() const
    {
        // The token here is the staff one; the kitchen's own token comes from the provider handed
        // to ensureRunning beside this session. The address is read at the time of the call, when
        // the server is already listening.
        PosSession s;
        s.serverUrl = server.url();
        s.token = QStringLiteral("staff");
        s.restaurantId = 1;
        s.branchId = 9;
        return s;
    }

    std::unique_ptr<KitchenController> started()
    {
        // Gives back a controller that has finished its start, so the first load is already on the
        // board or its error is set. The caller owns it and passes the bare pointer to the states.
        KitchenControllerTimings t;
        // An hour is far longer than a test lasts, so neither the poll nor the delivery check
        // fires by itself. The board changes when a test refreshes, retries or acts, and requests
        // can be counted exactly.
        t.poll = 1h;
        t.autoDeliverCheck = 1h;
        // An empty function keeps new tickets from making a sound during the run.
        t.chime = [] {};
        auto kitchen = std::make_unique<KitchenController>(&api, &printJobs, nullptr, t);
        KitchenTokenProvider token = []() -> QCoro::Task<QString> { co_return QStringLiteral("kitchen-token"); };
        posWait(kitchen->ensureRunning(token, session()));
        return kitchen;
    }

    static QJsonObject ticketJson(qint64 id, const QString &status, const QString &source, const QString &type,
                                  int minutesAgo)
    {
        // Ticket 7 becomes order 70, number "K-7", with one line of id 700. The age counts back
        // from the real clock because these tickets reach the states through the controller, where
        // the tests pass no time of their own.
        return QJsonObject{{"id", id * 10},
                           {"kitchen_ticket_id", id},
                           {"status", status},
                           {"order_number", QStringLiteral("K-%1").arg(id)},
                           {"source", source},
                           {"type", type},
                           {"created_at", QDateTime::currentDateTime().addSecs(-60 * minutesAgo).toString(Qt::ISODate)},
                           {"order_items", QJsonArray{QJsonObject{{"id", id * 100}, {"menu_item_name", "Dosa"}}}}};
    }

private slots:
    // The server listens once for the whole class; init() changes its routes, not its address.
    void initTestCase() { QVERIFY(server.listen()); }

    void init()
    {
        // Brings back what tests share within the process. Brightness matters most plainly: some
        // tests switch to dark and do not switch back, so without this the next one would start in
        // the wrong colours.
        QVERIFY(sandbox.renew());
        PosTheme::setBrightness(PosBrightness::light);
        PosApi::resetProcessStateForTesting();
        // The old routes have to go before the kitchen's are installed; the other way round, the
        // reset would take the new ones with it. This also removes a failing reply that a test has
        // set.
        server.resetRoutes();
        server.clear();
        routes = FakeKitchenRoutes::install(server);
        moveKotResetAwayFromNow();
    }

    // --- vocabulary -------------------------------------------------------

    void vocabularyTexts_data()
    {
        // The functions under test run while this table is built, which Qt Test does before
        // init(). The rows hold finished strings, and the test slot merely compares them.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lane preparing") << kitchenLaneTitleForKey("preparing") << "preparing";
        QTest::newRow("unlisted lane keeps its key") << kitchenLaneTitleForKey("served") << "served";
        QTest::newRow("channel delivery uses the type text") << kitchenChannelLabel("delivery") << "Delivery";
        // The underscore turns into a space while the capitals stay as they were sent.
        QTest::newRow("unlisted channel made readable") << kitchenChannelLabel("QR_code") << "QR code";
        // Made readable like the row above, this key would leave a blank label, so it is shown
        // unchanged.
        QTest::newRow("bare underscore stays") << kitchenChannelLabel("_") << "_";
        QTest::newRow("web is online") << kitchenChannelLabel("website") << "Online";
        // Close spellings are not matched: "pickup" is the key that reads "Takeaway", and
        // "take_away" falls through to the general text "Kitchen".
        QTest::newRow("type only exact keys") << kitchenOrderTypeLabel("take_away") << "Kitchen";
        // The chips and the card name the same types differently.
        QTest::newRow("card dine in") << kitchenOrderTypeLabel("dine_in") << "Dine in";
        QTest::newRow("chip dine in") << kitchenKotFilterLabel("dine_in") << "Dine In";
        QTest::newRow("card pickup") << kitchenOrderTypeLabel("pickup") << "Takeaway";
        QTest::newRow("chip pickup") << kitchenKotFilterLabel("pickup") << "Take away";
        QTest::newRow("unknown chip") << kitchenKotFilterLabel("vip") << "vip";
        // A key outside the list still gives the button a word, so an unknown action never leaves
        // it blank.
        QTest::newRow("action unknown key") << kitchenActionLabelForKey("somethingElse") << "Next";
        QTest::newRow("action skip") << kitchenActionLabelForKey("kitchenActionSkipToPrep") << "Start cooking now";
    }

    void vocabularyTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void elapsedCountsFromTheLanesStart_data()
    {
        // Ages are in seconds before now, and -1 in preparingAgo means that cooking has no
        // recorded start. Label and urgency rest on the same age: 1200 s since creation with 180 s
        // of cooking is "3m" and calm in the preparing lane, but "20m" and urgent in the ready
        // lane.
        QTest::addColumn<qint64>("createdAgo");
        QTest::addColumn<qint64>("preparingAgo");
        QTest::addColumn<QString>("laneKey");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("59 s") << qint64(59) << qint64(-1) << "new" << "Just now" << false;
        QTest::newRow("60 s") << qint64(60) << qint64(-1) << "new" << "1m" << false;
        // Cooking time in the preparing lane; the wait since the order elsewhere.
        QTest::newRow("preparing: since cooking started") << qint64(1200) << qint64(180) << "preparing" << "3m" << false;
        QTest::newRow("preparing: urgent by cooking time") << qint64(1200) << qint64(600) << "preparing" << "10m" << true;
        // With no start of cooking to count from, the preparing lane falls back to the creation
        // time: 1200 / 60 = 20 minutes, which is urgent.
        QTest::newRow("preparing without a start") << qint64(1200) << qint64(-1) << "preparing" << "20m" << true;
        QTest::newRow("ready: since creation") << qint64(1200) << qint64(180) << "ready" << "20m" << true;
        QTest::newRow("new: since creation") << qint64(1200) << qint64(180) << "new" << "20m" << true;
        // Minutes are cut off, not rounded: 599 s is 9 whole minutes. The limit itself belongs to
        // the urgent side, so one second more turns both the label and the flag.
        QTest::newRow("9:59 not urgent") << qint64(599) << qint64(-1) << "new" << "9m" << false;
        QTest::newRow("10:00 urgent") << qint64(600) << qint64(-1) << "new" << "10m" << true;
        // A creation time 30 s ahead, as when two clocks disagree, must not show negative minutes.
        QTest::newRow("in the future") << qint64(-30) << qint64(-1) << "new" << "Just now" << false;
    }

    void elapsedCountsFromTheLanesStart()
    {
        QFETCH(qint64, createdAgo);
        QFETCH(qint64, preparingAgo);
        QFETCH(QString, laneKey);
        QFETCH(QString, label);
        QFETCH(bool, urgent);
        KitchenBoardOrder order = ticket();
        order.createdAt = now.addSecs(-createdAgo);
        // The start stays unset for -1, so the fallback to the creation time is really taken and
        // not fed with a time one second after now.
        if (preparingAgo >= 0)
            order.preparingStartedAt = now.addSecs(-preparingAgo);
        QCOMPARE(kitchenElapsedLabel(order, laneKey, now), label);
        // The label is asked for directly, but urgency is decided while the entry is built. Both
        // calls get the same now, or they could disagree around a full minute.
        const QVariantMap entry = KitchenCardHost::entryFor(order, lane(laneKey), now);
        QCOMPARE(entry.value("urgent").toBool(), urgent);
        // With neither time known there is no age to show, and the label is empty rather than
        // "Just now".
        order.createdAt.reset();
        order.preparingStartedAt.reset();
        QCOMPARE(kitchenElapsedLabel(order, laneKey, now), QString());
    }

    void coloursFollowTheBrightnessExceptLaneAccents()
    {
        // These functions answer for the brightness in force at the call, so the light values have
        // to be taken before the switch and kept for the comparisons below.
        const QColor lightFill = kitchenLaneCardBackground("ready");
        const QColor lightChannel = kitchenChannelColor("kiosk");
        const QColor accent = kitchenLaneStyle("preparing").accent;
        PosTheme::setBrightness(PosBrightness::dark);
        QCOMPARE(lightFill, QColor::fromRgba(0xFFE8F5E9));
        // In the dark the ready fill is not a colour of its own but a mix of the dark card colour
        // and a green, with 0.22 as the share passed to posBlend.
        QCOMPARE(kitchenLaneCardBackground("ready"), posBlend(QColor::fromRgba(0xFF111827), QColor::fromRgba(0xFF43A047), 0.22));
        QCOMPARE(kitchenChannelColor("kiosk"), QColor::fromRgba(0xFF5EEAD4));
        QVERIFY(kitchenChannelColor("kiosk") != lightChannel);
        // The accent is the exception: it has the same value after the switch as before it.
        QCOMPARE(kitchenLaneStyle("preparing").accent, accent);
        QCOMPARE(kitchenLaneCardBorder("new", true), QColor::fromRgba(0xFFF87171));
        // No lane has this key, so it gets the general icon and, on the next line, the plain dark
        // card colour that the blend above starts from.
        QCOMPARE(kitchenLaneStyle("served").icon, QStringLiteral("receipt"));
        QCOMPARE(kitchenLaneCardBackground("served"), QColor::fromRgba(0xFF111827));
    }

    // A shown card takes a theme switch at once, not at the next poll.
    void aShownCardFollowsAThemeSwitchAtOnce()
    {
        KitchenOrderCardState card;
        card.setDensityName("dock");
        card.setEntry(KitchenCardHost::entryFor(ticket(), lane("new"), now));
        const QColor lightFill = card.view().value("cardFill").value<QColor>();
        // The spy starts after the entry is set, so the signals it counts come from the theme
        // switch and not from filling the card. How many there are does not matter, as long as
        // there is one.
        QSignalSpy changed(&card, &KitchenOrderCardState::changed);
        PosTheme::setBrightness(PosBrightness::dark);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(card.view().value("cardFill").value<QColor>(), kitchenLaneCardBackground("new"));
        // Being equal to the dark colour proves little if dark and light were the same; this shows
        // that the fill really moved.
        QVERIFY(card.view().value("cardFill").value<QColor>() != lightFill);
    }

    void moveToReadyOfferedOnlyBeforeTheReadyStep()
    {
        KitchenBoardOrder order = ticket();
        QVERIFY(kitchenShowsMarkAsReady(lane("new"), order));
        QVERIFY(kitchenShowsMarkAsReady(lane("confirmed"), order));
        QVERIFY(!kitchenShowsMarkAsReady(lane("preparing"), order));
        QVERIFY(!kitchenShowsMarkAsReady(lane("ready"), order));
        // The lane is the same "new" that offered the move above, so the cancelled status alone
        // takes it away. Lane and order both have a say.
        order.status = QStringLiteral("cancelled");
        QVERIFY(!kitchenShowsMarkAsReady(lane("new"), order));
        // The four-lane "new" lane carries all three actions.
        const QVariantMap entry = KitchenCardHost::entryFor(ticket(), lane("new"), now);
        QCOMPARE(entry.value("primaryLabel").toString(), QStringLiteral("Accept"));
        QCOMPARE(entry.value("alternateLabel").toString(), QStringLiteral("Start cooking now"));
        QCOMPARE(entry.value("alternateStatus").toString(), QStringLiteral("preparing"));
        QCOMPARE(entry.value("moveToReadyLabel").toString(), QStringLiteral("Food is ready"));
    }

    // --- card -------------------------------------------------------------

    void cardMarksAndChips_data()
    {
        // Spaces around a token are dropped, and a token of nothing but spaces counts as none.
        // With neither token nor table the order number takes the place of the mark, without a
        // caption, so the card still has something to call out.
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("token then table") << "  A12 " << "T4" << QStringList{"TOKEN|A12", "TABLE|T4"};
        QTest::newRow("table only") << "" << "T4" << QStringList{"TABLE|T4"};
        QTest::newRow("blank token") << "   " << "" << QStringList{"|A-1"};
    }

    void cardMarksAndChips()
    {
        QFETCH(QString, token);
        QFETCH(QString, table);
        QFETCH(QStringList, marks);
        KitchenBoardOrder order = ticket();
        order.token = token;
        order.tableName = table;
        // A second round and a priority of 3 show as "KOT 2" and "+3". The first round and
        // priority 0 are the normal case and show nothing, as the second half checks.
        order.kotRound = 2;
        order.kitchenPriority = 3;
        KitchenOrderCardState card;
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        const QVariantMap v = card.view();
        QCOMPARE(marksOf(v), marks);
        QCOMPARE(v.value("orderNumberLine").toString(), QStringLiteral("#A-1"));
        QCOMPARE(v.value("kotRoundText").toString(), QStringLiteral("KOT 2"));
        QCOMPARE(v.value("priorityText").toString(), QStringLiteral("+3"));
        QCOMPARE(v.value("dangerInk").value<QColor>(), kitchenCalloutColors(true).fg);

        order.kotRound = 1;
        order.kitchenPriority = 0;
        // The same card is filled again on purpose: texts from the earlier entry must not linger
        // when the new one has none.
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        QCOMPARE(card.view().value("kotRoundText").toString(), QString());
        QCOMPARE(card.view().value("priorityText").toString(), QString());
    }

    void cardRowsByLook_data()
    {
        // Folded, the board look shows five lines and the panel and dock looks three; the fold
        // counts the rest, so six lines on a panel give 6 - 3 = "+3 more". The split option has no
        // effect on the board look, while a dock card with it shows no lines and no fold text.
        QTest::addColumn<QString>("density");
        QTest::addColumn<bool>("split");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("more");
        QTest::newRow("board 6") << "board" << false << 6 << 5 << "+1 more";
        QTest::newRow("panel 6") << "panel" << false << 6 << 3 << "+3 more";
        QTest::newRow("panel 3") << "panel" << false << 3 << 3 << "";
        QTest::newRow("dock 4") << "dock" << false << 4 << 3 << "+1 more";
        QTest::newRow("split is a board option only") << "board" << true << 6 << 5 << "+1 more";
        QTest::newRow("dock split") << "dock" << true << 4 << 0 << "";
    }

    void cardRowsByLook()
    {
        QFETCH(QString, density);
        QFETCH(bool, split);
        QFETCH(int, items);
        QFETCH(int, rows);
        QFETCH(QString, more);
        KitchenOrderCardState card;
        card.setDensityName(density);
        card.setSplitCompact(split);
        card.setEntry(KitchenCardHost::entryFor(ticket(1, items), lane("preparing"), now));
        QCOMPARE(card.view().value("rows").toList().size(), rows);
        QCOMPARE(card.view().value("moreText").toString(), more);
        // Counter names take the lane's accent, like the rest of the card.
        if (rows > 0)
            QCOMPARE(card.view().value("rows").toList().first().toMap().value("counterInk").value<QColor>(),
                     posInkFor(kitchenLaneStyle("preparing").accent, false));
        // Opened, a card shows its full list whatever its look, and the fold text goes. For the
        // split dock card that means from 0 lines to 4. No host is set here, so opening has to
        // work without one.
        card.toggleExpanded();
        QCOMPARE(card.view().value("rows").toList().size(), items);
        QCOMPARE(card.view().value("moreText").toString(), QString());
    }

    // A note on a folded line is said on the fold; one in view is not.
    void foldSaysANoteLiesUnderIt_data()
    {
        // The number is an index into six lines. The card keeps its default look, which shows
        // five, so index 5 is folded away and index 4 is the last one in view.
        QTest::addColumn<int>("noted");
        QTest::addColumn<QString>("more");
        QTest::newRow("sixth line") << 5 << "+1 more · a note among them";
        QTest::newRow("fifth line, in view") << 4 << "+1 more";
    }

    void foldSaysANoteLiesUnderIt()
    {
        QFETCH(int, noted);
        QFETCH(QString, more);
        KitchenBoardOrder order = ticket(1, 6);
        // The fold says that there is a note, not what it says, so the text itself does not appear
        // in the expected label.
        order.items[noted].notes = QStringLiteral("  No sugar: diabetic guest ");
        KitchenOrderCardState card;
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        QCOMPARE(card.view().value("moreText").toString(), more);
    }

    // Opened, a ticket stays open when its card is made anew in the lane it
    // moved to (or scrolled back into view); other tickets stay folded, and a
    // ticket gone from the board is forgotten.
    void anOpenedTicketStaysOpenInItsHost()
    {
        routes->put("pending", {ticketJson(1, "pending", "pos", "dine_in", 3)});
        routes->put("confirmed", {ticketJson(2, "confirmed", "pos", "dine_in", 3)});
        auto kitchen = started();
        KitchenBoardState board;
        board.setController(kitchen.get());
        // Copies, not references: the refresh at the end replaces the board's lists, and the
        // ticket's key is still needed after that.
        const KitchenBoardOrder first = kitchen->board().pending.first();
        const KitchenBoardOrder second = kitchen->board().confirmed.first();
        {
            // The card lives in this block alone and is gone at its end. What the next card knows
            // about the ticket being open can therefore come only from the board, which keeps it
            // by ticket key.
            KitchenOrderCardState card;
            card.setHostObject(&board);
            card.setEntry(KitchenCardHost::entryFor(first, lane("new"), now));
            QVERIFY(!card.expanded());
            card.toggleExpanded();
        }
        KitchenOrderCardState moved;
        // Here the entry comes before the host, the reverse of the first card. Either order has to
        // end with the card open. The changed status shows that the key does not depend on the
        // lane.
        moved.setEntry(KitchenCardHost::entryFor(first.copyWith("confirmed", first.items), lane("confirmed"), now));
        moved.setHostObject(&board);
        QVERIFY(moved.expanded());
        KitchenOrderCardState other;
        other.setHostObject(&board);
        other.setEntry(KitchenCardHost::entryFor(second, lane("confirmed"), now));
        QVERIFY(!other.expanded());

        // With its route emptied, the ticket is in no lane after the refresh, and the board must
        // drop its key. The refresh is called by hand because the poll is an hour away.
        routes->put("pending", {});
        posWait(kitchen->refresh());
        QVERIFY(!board.isExpanded(first.ticketKey()));
    }

    void splitCompactSummaryPreviewsTheItems()
    {
        KitchenBoardOrder order = ticket(1, 0);
        // Two names are previewed and blank ones are passed over, so Burger and Fries appear. The
        // nameless line still counts: 4 lines less 2 named gives "+2".
        order.items = {item(1, "Burger"), item(2, ""), item(3, "Fries"), item(4, "Soda")};
        KitchenOrderCardState card;
        card.setDensity(KitchenCardDensity::dock);
        card.setSplitCompact(true);
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        QCOMPARE(card.view().value("summaryText").toString(), QStringLiteral("4 items: Burger, Fries +2"));
        QVERIFY(card.view().value("rows").toList().isEmpty());
        QCOMPARE(card.view().value("customerName").toString(), QString());
        card.toggleExpanded();
        QCOMPARE(card.view().value("rows").toList().size(), 4);
        // Once the lines themselves are in view the names are left out of the summary, which keeps
        // just the count.
        QCOMPARE(card.view().value("summaryText").toString(), QStringLiteral("4 items"));

        card.toggleExpanded();
        // The count adds up quantities, 2 + 3 = 5 items, while the "+" part counts lines not
        // named. Both lines are named here, so there is none, although 5 is more than 2.
        order.items = {item(1, "Tea", 2), item(2, "Bun", 3)};
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        QCOMPARE(card.view().value("summaryText").toString(), QStringLiteral("5 items: Tea, Bun"));
        // Checks two things at once: a single item takes the singular, and without the split
        // option there is no preview of names.
        order.items = {item(1, "Tea", 1)};
        card.setSplitCompact(false);
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        QCOMPARE(card.view().value("summaryText").toString(), QStringLiteral("1 item"));
    }

    void cardActionsReachTheHost()
    {
        RecordingHost host;
        KitchenBoardOrder order = ticket(1, 0);
        // One line for each case: no id to send, cancelled, ready to serve, and still to be
        // cooked. Four lines fit the default look unfolded, so the rows below cover them all.
        order.items = {item(0, "No id"), item(5, "Cancelled", 1, QStringLiteral("cancelled")),
                       item(6, "Ready", 1, QStringLiteral("ready")), item(7, "Pending")};
        KitchenOrderCardState card;
        card.setHostObject(&host);
        card.setEntry(KitchenCardHost::entryFor(order, lane("new"), now));
        QMap<qint64, QVariantMap> rows;
        for (const QVariant &row : card.view().value("rows").toList())
            rows.insert(row.toMap().value("itemId").toLongLong(), row.toMap());
        // This has to come before the lookups: operator[] on the map adds an empty row for a
        // missing id, and an empty row would pass the checks for "not actionable".
        QCOMPARE(rows.size(), 4);
        QVERIFY(!rows[0].value("actionable").toBool());
        QVERIFY(!rows[5].value("actionable").toBool());
        QVERIFY(rows[6].value("showServe").toBool());
        QVERIFY(!rows[7].value("showServe").toBool());

        for (qint64 id : {0, 5, 6, 7})
            card.tapItem(id);
        for (qint64 id : {5, 6, 7})
            card.serveItem(id);
        // In the "new" lane the three moves lead to three different statuses: confirmed, preparing
        // and ready. The host gets the lane's key with each, so it knows where the ticket came
        // from.
        card.primary();
        card.alternate();
        card.moveToReady();
        card.bump();
        QCOMPARE(host.calls, (QStringList{"item 6 ", "item 7 ", "item 6 delivered", "advance A-1 new confirmed",
                                          "advance A-1 new preparing", "advance A-1 new ready", "bump A-1"}));

        // The ready lane: solid pill, green button, no shortcut to ready.
        host.calls.clear();
        card.setEntry(KitchenCardHost::entryFor(order, lane("ready"), now));
        QCOMPARE(card.view().value("primaryFill").value<QColor>(), QColor::fromRgba(0xFF43A047));
        QCOMPARE(card.view().value("pillPlate").value<QColor>(), kitchenLaneStyle("ready").accent);
        QCOMPARE(card.view().value("shadowColor").value<QColor>(), QColor::fromRgba(0xFF4CAF50));
        // The ready lane offers neither move, and calling them anyway must do nothing rather than
        // send an empty status.
        card.moveToReady();
        card.alternate();
        QCOMPARE(host.calls, QStringList{});
    }

    void printRunsOncePerCardAndNotWithoutANumber()
    {
        RecordingHost host;
        KitchenOrderCardState card;
        card.setHostObject(&host);
        card.setEntry(KitchenCardHost::entryFor(ticket(), lane("new"), now));
        QVERIFY(card.view().value("canPrint").toBool());
        // The second press comes while the first print is still in its 50 ms wait and is dropped,
        // not queued: the log ends up with one print.
        card.printKot();
        card.printKot();
        QVERIFY(card.printing());
        QTRY_VERIFY(!card.printing());
        QCOMPARE(host.calls, QStringList{"print A-1"});

        KitchenBoardOrder blank = ticket();
        // A number of nothing but spaces counts as no number. The button is off, and calling
        // printKot directly is refused as well, so the log still holds the one print from before.
        blank.orderNumber = QStringLiteral("  ");
        card.setEntry(KitchenCardHost::entryFor(blank, lane("new"), now));
        QVERIFY(!card.view().value("canPrint").toBool());
        card.printKot();
        QVERIFY(!card.printing());
        QCOMPARE(host.calls.size(), 1);
    }

    // --- filters ----------------------------------------------------------

    void carouselChevronsAndNudges()
    {
        KitchenFilterCarouselState c;
        // Nothing to scroll means no chevrons, even under the pointer.
        c.setMaxExtent(0);
        c.setHovering(true);
        QVERIFY(!c.showBack());
        QVERIFY(!c.showForward());
        c.setMaxExtent(500);
        // A few pixels from the start still count as the start, so the back chevron does not
        // flicker in for a tiny offset.
        c.setOffset(3);
        QVERIFY(!c.showBack());
        QVERIFY(c.showForward());
        c.setOffset(400);
        QVERIFY(c.showBack());
        // A nudge back moves by 140, from 400 to 260. Targets stay within the ends: forward from
        // 400 stops at the maximum of 500, and back from 100 would be -40 and becomes 0.
        QCOMPARE(c.nudgeTarget(true), 500.0);
        QCOMPARE(c.nudgeTarget(false), 260.0);
        c.setOffset(100);
        QCOMPARE(c.nudgeTarget(false), 0.0);
        c.setHovering(false);
        QVERIFY(!c.showBack());
        QVERIFY(!c.showForward());
    }

    void filterOrderDialogMovesByDrop_data()
    {
        // The drag distance is measured against rows 60 high. 120 is two rows, so "all" lands
        // third; -400 is more than six rows up and stops at the top; 20 is a third of a row, too
        // little to move anything.
        QTest::addColumn<int>("from");
        QTest::addColumn<qreal>("dy");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first below the third")
            << 0 << 120.0 << QStringList{"online", "pos", "all", "kiosk", "dine_in", "pickup", "delivery"};
        QTest::newRow("last to the top")
            << 6 << -400.0 << QStringList{"delivery", "all", "online", "pos", "kiosk", "dine_in", "pickup"};
        QTest::newRow("small jiggle keeps it")
            << 2 << 20.0 << QStringList{"all", "online", "pos", "kiosk", "dine_in", "pickup", "delivery"};
    }

    void filterOrderDialogMovesByDrop()
    {
        QFETCH(int, from);
        QFETCH(qreal, dy);
        QFETCH(QStringList, order);
        KitchenKotFilterOrder filterOrder;
        KotFilterOrderDialogState dialog;
        dialog.setFilterOrder(&filterOrder);
        // The drop position is worked out first, from the row taken, the distance and the row
        // height, and then handed to move. The new order goes to the shared filter order, which
        // the dialog's rows must follow.
        dialog.move(from, dialog.dropIndex(from, dy, 60));
        // The order may settle after the call returns, so this waits for it instead of comparing
        // at once.
        QTRY_COMPARE(filterOrder.orderedKeys(), order);
        QStringList rowKeys;
        for (const QVariant &row : dialog.rows())
            rowKeys << row.toMap().value("key").toString();
        QCOMPARE(rowKeys, order);
        QCOMPARE(dialog.rows().first().toMap().value("position").toString(), QStringLiteral("1"));

        dialog.reset();
        QTRY_COMPARE(filterOrder.orderedKeys(), KitchenKotFilterOrder::defaultOrder());
        // A second object shares no memory with the first, so what it holds after load() is what
        // the preferences give. The load can finish later, hence the wait for loaded() before the
        // order is compared.
        KitchenKotFilterOrder reloaded;
        reloaded.load();
        QTRY_VERIFY(reloaded.loaded());
        QCOMPARE(reloaded.orderedKeys(), KitchenKotFilterOrder::defaultOrder());
    }

    // --- board and dock ---------------------------------------------------

    void boardShowsSpinnerThenLanesAndFiltersThem()
    {
        KitchenControllerTimings t;
        t.chime = [] {};
        // Never started, so it has neither tickets nor an error, and the board can show nothing
        // but the spinner.
        KitchenController idle(&api, &printJobs, nullptr, t);
        KitchenBoardState board;
        board.setController(&idle);
        QVERIFY(board.showSpinner());

        routes->put("pending", {ticketJson(1, "pending", "kiosk", "dine_in", 2)});
        routes->put("confirmed", {ticketJson(2, "confirmed", "pos", "pickup", 3)});
        routes->put("ready", {ticketJson(3, "ready", "online", "delivery", 30)});
        auto kitchen = started();
        // The same board is moved from the idle controller to one that has loaded, and must take
        // up the new one's state at once, without waiting for a signal.
        board.setController(kitchen.get());
        QVERIFY(!board.showSpinner());
        QVERIFY(!board.showError());
        // The width of 900 itself already counts as wide enough for lanes side by side.
        board.setBoardWidth(900);
        QVERIFY(board.sideBySide());
        board.setBoardWidth(899);
        QVERIFY(!board.sideBySide());

        // Asks the board for its lanes afresh at each call, so the same helper serves before and
        // after the filter is set.
        const auto summary = [&board]() {
            QStringList out;
            for (const QVariant &v : board.lanes()) {
                const QVariantMap lane = v.toMap();
                out << lane.value("tabLabel").toString();
            }
            return out;
        };
        QCOMPARE(summary(), (QStringList{"new (1)", "confirmed (1)", "preparing (0)", "ready (1)"}));
        // The lane map carries its model as a plain QObject pointer, so it has to be cast back.
        // The ready ticket is 30 minutes old by the real clock, far over the ten-minute limit,
        // which makes the urgent check below independent of a slow run.
        auto *readyModel = qobject_cast<KitchenEntryModel *>(board.lanes().last().toMap().value("model").value<QObject *>());
        QVERIFY(readyModel);
        QVERIFY(readyModel->entries().first().toMap().value("urgent").toBool());
        QCOMPARE(board.laneKeys(), (QStringList{"new", "confirmed", "preparing", "ready"}));

        kitchen->setChannelFilter(QStringLiteral("kiosk"));
        // Just ticket 1 comes from the kiosk. The other lanes stay in the list with a count of 0,
        // so the tabs do not jump about when a filter is chosen.
        QCOMPARE(summary(), (QStringList{"new (1)", "confirmed (0)", "preparing (0)", "ready (0)"}));
    }

    void boardErrorViewOnlyWithoutTickets()
    {
        // Takes the place of the good answer installed by init(), and must be set before the
        // start. A failed load does not throw out of started(): the controller keeps the message,
        // and the board shows it.
        server.setReply("GET", "/api/v1/kitchen/orders", FakeReply::json(500, QJsonObject{{"message", "Board down"}}));
        auto kitchen = started();
        KitchenBoardState board;
        board.setController(kitchen.get());
        QVERIFY(board.showError());
        QCOMPARE(board.errorText(), QStringLiteral("Board down"));

        // The retry reloads while the kitchen runs.
        routes = FakeKitchenRoutes::install(server);
        // Goes on the newly installed routes, as the object from init() no longer answers. The
        // retry runs on after it returns, so the check below waits.
        routes->put("preparing", {ticketJson(4, "preparing", "pos", "dine_in", 1)});
        board.retry();
        QTRY_VERIFY(!board.showError());
        QCOMPARE(kitchen->totalActive(), 1);
    }

    // A start that failed before the kitchen token leaves the kitchen stopped:
    // the error view's Refresh starts it again.
    void errorRefreshRestartsAStoppedKitchen()
    {
        KitchenControllerTimings t;
        t.poll = 1h;
        t.autoDeliverCheck = 1h;
        t.chime = [] {};
        KitchenController kitchen(&api, &printJobs, nullptr, t);
        // Shared between the test and the provider, so the test can change the answer after the
        // provider has been handed over.
        auto refuse = std::make_shared<bool>(true);
        KitchenTokenProvider token = [refuse]() -> QCoro::Task<QString> {
            // The exception ends the start before a kitchen token exists. Its text is what the
            // dock shows as the error.
            if (*refuse)
                throw PosApiException(QStringLiteral("Kitchen sign-in failed"), 500);
            co_return QStringLiteral("kitchen-token");
        };
        posWait(kitchen.ensureRunning(token, session()));
        // Attached after the failure, so the dock has to read the error from the controller's
        // present state and cannot rely on having heard a signal.
        KitchenDockPanelState dock;
        dock.setController(&kitchen);
        QVERIFY(!kitchen.isRunning());
        QVERIFY(dock.showError());
        QCOMPARE(dock.errorText(), QStringLiteral("Kitchen sign-in failed"));

        routes->put("ready", {ticketJson(6, "ready", "pos", "dine_in", 1)});
        *refuse = false;
        // No token or session is passed here, so the restart has to use those from the failed
        // start. The provider is asked again and this time gives a token.
        dock.retry();
        QTRY_VERIFY(kitchen.isRunning());
        QVERIFY(!dock.showError());
        QCOMPARE(dock.entries().size(), 1);
    }

    // Every button that would hand an unpaid order over asks first: Delivered,
    // and Serve on the last line still to go. The question names the button
    // and the amount in the restaurant's currency, which for kitchen-only
    // staff (no register bootstrap) the kitchen's bootstrap gives, and a bare
    // amount when no one says. A paid order, one the board says nothing of,
    // and a Serve that leaves lines to go are not asked about. Each card says
    // paid or unpaid where the board tells.
    void handingOverAnUnpaidOrderAsksFirst_data()
    {
        // The same 240.00 in three looks. An empty currency leaves the bare amount, with no symbol
        // guessed.
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("amount");
        QTest::newRow("rupees") << "INR" << QStringLiteral("₹240.00");
        QTest::newRow("euros") << "EUR" << QStringLiteral("€240.00");
        QTest::newRow("not said") << "" << QStringLiteral("240.00");
    }

    void handingOverAnUnpaidOrderAsksFirst()
    {
        QFETCH(QString, currency);
        QFETCH(QString, amount);
        // Set before the kitchen starts, since the start is when it learns the currency.
        routes->currency = currency;
        // Line ids follow the ticket: 7 gives 700 and 701, 11 gives 1100 and 1101. The order of
        // the statuses is the order of the lines.
        const auto lines = [](qint64 id, const QStringList &statuses) {
            QJsonArray out;
            for (int i = 0; i < statuses.size(); ++i)
                out.append(QJsonObject{{"id", id * 100 + i}, {"menu_item_name", "Dosa"}, {"kitchen_status", statuses.at(i)}});
            return out;
        };
        QJsonObject unpaid = ticketJson(7, "ready", "pos", "dine_in", 3);
        unpaid["payment_status"] = "unpaid";
        unpaid["total"] = 240;
        unpaid["amount_due"] = "240.00";
        unpaid["order_items"] = lines(7, {"delivered", "ready"});
        QJsonObject paid = ticketJson(8, "ready", "online", "pickup", 3);
        paid["payment_status"] = "paid";
        paid["total"] = 99;
        // Copied after the payment fields are set, so this order is just as unpaid as K-7. What
        // sets it apart is that both of its lines are still to go, and serving one does not finish
        // it.
        QJsonObject twoToGo = unpaid;
        twoToGo["id"] = 110;
        twoToGo["kitchen_ticket_id"] = 11;
        twoToGo["order_number"] = "K-11";
        twoToGo["order_items"] = lines(11, {"ready", "ready"});
        // Ticket 9 carries no payment status, which is the case the board says nothing of.
        routes->put("ready", {unpaid, paid, ticketJson(9, "ready", "pos", "dine_in", 3), twoToGo});
        auto kitchen = started();
        KitchenBoardState board;
        board.setController(kitchen.get());
        QList<PosConfirmRequest> asked;
        bool answer = false;
        // Records the question and gives back whatever answer holds at that time: no at first, yes
        // near the end. Both variables are captured by reference, so flipping answer is enough.
        board.setConfirm([&](PosConfirmRequest request) -> QCoro::Task<bool> {
            asked << request;
            co_return answer;
        });
        auto *ready = qobject_cast<KitchenEntryModel *>(board.lanes().last().toMap().value("model").value<QObject *>());
        QVERIFY(ready);
        QHash<QString, QVariantMap> entries;
        // Keyed by order number, since the order in which the lane lists the tickets is not what
        // is tested here. The entries are copies and stay usable while the board changes.
        for (const QVariant &entry : ready->entries())
            entries.insert(KitchenCardHost::unwrap(entry.toMap().value("order"))->orderNumber, entry.toMap());
        QCOMPARE(entries.size(), 4);
        const QHash<QString, QString> chips{{"K-7", "Unpaid"}, {"K-8", "Paid"}, {"K-9", ""}};
        for (auto it = chips.cbegin(); it != chips.cend(); ++it) {
            KitchenOrderCardState card;
            card.setEntry(entries.value(it.key()));
            QCOMPARE(card.view().value("paymentLabel").toString(), it.value());
        }
        // Counts the requests that change something under the kitchen's path and mention
        // "delivered". This takes in whole orders and single lines alike, so neither way round the
        // question would go unseen.
        const auto handOvers = [this] {
            int count = 0;
            for (const RecordedRequest &r : server.requests())
                count += r.method != "GET" && r.path.startsWith("/api/v1/kitchen/") && r.body.contains("delivered");
            return count;
        };
        const auto deliver = [&](const QString &number) {
            board.advance(entries.value(number).value("order"), QStringLiteral("ready"), QStringLiteral("delivered"));
        };
        const auto serve = [&](const QString &number, qint64 itemId) {
            board.toggleItem(entries.value(number).value("order"), itemId, QStringLiteral("delivered"));
        };
        // The text for K-7, with the amount of the current row. Just the button's name differs
        // between the two ways of handing over.
        const auto question = [&](const QString &button) {
            return QStringLiteral("K-7 is unpaid: %1 is still due. %2 marks it delivered; "
                                  "it stays under Unpaid until Collect takes the payment.").arg(amount, button);
        };

        deliver(QStringLiteral("K-7"));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.last().title, QStringLiteral("Hand over unpaid?"));
        QCOMPARE(asked.last().message, question(QStringLiteral("Delivered")));
        QCOMPARE(asked.last().confirmLabel.value_or(QString()), QStringLiteral("Deliver unpaid"));
        serve(QStringLiteral("K-7"), 701);
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(asked.last().message, question(QStringLiteral("Serve")));
        QTest::qWait(50); // declined: nothing may be sent, only time passes
        QCOMPARE(handOvers(), 0);
        // Declining also leaves the board as it was: no ticket may vanish on the strength of a
        // question.
        QCOMPARE(kitchen->board().ready.size(), 4);

        // Paid, unknown, and a Serve with a line still to go: no question.
        deliver(QStringLiteral("K-8"));
        deliver(QStringLiteral("K-9"));
        serve(QStringLiteral("K-11"), 1100);
        QTRY_COMPARE(handOvers(), 3);
        QCOMPARE(asked.size(), 2);

        answer = true;
        serve(QStringLiteral("K-7"), 701);
        QTRY_COMPARE(handOvers(), 4);
        QCOMPARE(asked.size(), 3);
        QCOMPARE(server.requests().last().path, QByteArray("/api/v1/kitchen/items/701/status"));
    }

    void dockListsEveryLaneSortedAndExplainsEmptiness()
    {
        routes->put("pending", {ticketJson(1, "pending", "pos", "dine_in", 2)});
        routes->put("ready", {ticketJson(2, "ready", "pos", "pickup", 9)});
        auto kitchen = started();
        KitchenDockPanelState dock;
        dock.setController(kitchen.get());
        // Oldest first holds across lanes: the ready ticket, 9 minutes old, comes before the new
        // one of 2 minutes, although the new lane stands first on the board.
        kitchen->setTicketSort(KitchenTicketSort::oldest);
        QStringList order;
        for (const QVariant &entry : dock.entries())
            order << entry.toMap().value("laneKey").toString();
        QCOMPARE(order, (QStringList{"ready", "new"}));
        QCOMPARE(dock.entries().first().toMap().value("primaryLabel").toString(), QStringLiteral("Delivered"));
        QCOMPARE(dock.emptyKind(), QString());

        // Tickets exist but none is from the kiosk, so the dock says that the filter hides them
        // and names it. "empty" is kept for a kitchen with no tickets at all.
        kitchen->setChannelFilter(QStringLiteral("kiosk"));
        QCOMPARE(dock.emptyKind(), QStringLiteral("filtered"));
        QCOMPARE(dock.filteredEmptyText(), QStringLiteral("No Kiosk tickets"));
        // The one filter takes order types as well as sources: this matches ticket 2 by its type,
        // though its source is "pos".
        kitchen->setChannelFilter(QStringLiteral("pickup"));
        QCOMPARE(dock.entries().size(), 1);

        routes->put("pending", {});
        routes->put("ready", {});
        posWait(kitchen->refresh());
        // The pickup filter is still on, but with no tickets behind it the dock must not blame the
        // filter.
        QCOMPARE(dock.emptyKind(), QStringLiteral("empty"));
    }

    void filterChipsCountAndSelect()
    {
        routes->put("pending", {ticketJson(1, "pending", "zomato", "delivery", 2),
                                ticketJson(2, "pending", "kiosk", "dine_in", 2)});
        // The counter name goes before the station's own name and is trimmed, so the chip further
        // down reads "Hot" and not "Grill".
        routes->stations = QJsonArray{QJsonObject{{"id", 3}, {"name", "Grill"}, {"counter_name", " Hot "}}};
        auto kitchen = started();
        KitchenKotFilterOrder order;
        KitchenFilterState filters;
        filters.setController(kitchen.get());
        filters.setFilterOrder(&order);
        // Looks the chip up by key in a fresh list, as counts and selection change between calls.
        const auto chip = [&filters](const QString &key) {
            for (const QVariant &v : filters.chips()) {
                if (v.toMap().value("key") == key)
                    return v.toMap();
            }
            return QVariantMap();
        };
        QCOMPARE(chip("all").value("count").toString(), QStringLiteral("2"));
        // The first ticket's source has no chip of its own here and is counted under "online". A
        // chip with no tickets shows an empty count instead of 0.
        QCOMPARE(chip("online").value("count").toString(), QStringLiteral("1"));
        QCOMPARE(chip("pos").value("count").toString(), QString());
        QVERIFY(chip("all").value("selected").toBool());

        filters.selectChip("online");
        QCOMPARE(kitchen->channelFilter(), std::optional<QString>("online"));
        QVERIFY(chip("online").value("selected").toBool());
        filters.selectChip("all");
        // "all" is a chip but not a filter value: choosing it clears the filter.
        QCOMPARE(kitchen->channelFilter(), std::nullopt);

        filters.selectSort("oldest");
        QCOMPARE(kitchen->ticketSort(), KitchenTicketSort::oldest);
        QCOMPARE(filters.sortChip().value("label").toString(), QStringLiteral("Oldest"));

        QVERIFY(filters.showStations());
        QCOMPARE(filters.stationChip().value("label").toString(), QStringLiteral("Station"));
        // The chip passes the station's id as text, which is turned into a number. Unlike the
        // channel filter, this one goes to the server: the board is loaded again with the id in
        // its query, and the checks wait for that.
        filters.selectStation("3");
        QTRY_COMPARE(kitchen->kitchenFilter(), std::optional<qint64>(3));
        QCOMPARE(filters.stationChip().value("label").toString(), QStringLiteral("Hot"));
        QTRY_COMPARE(server.requestsTo("GET", "/api/v1/kitchen/orders").last().queryValue("kitchen"),
                     QStringLiteral("3"));
        // Text that is no number clears the station, so the controller shows the whole kitchen
        // again.
        filters.selectStation("not a number");
        QTRY_COMPARE(kitchen->kitchenFilter(), std::nullopt);
    }
};

// Supplies main() with the application object whose event loop the timers and coroutines above
// need. The moc file is included after it because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QTEST_MAIN(TestKitchenScreens)
#include "tst_kitchen_screens.moc"
