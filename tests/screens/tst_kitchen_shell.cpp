// The kitchen shell's state over the real register and kitchen controllers:
// its header and menu by window width and rights, the way back to the other
// modes, the start of the board and the KOT flush time.
#include <QTest>

#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "screens/kitchen/kitchen_dock_panel_state.h"
#include "screens/kitchen/kitchen_filter_state.h"
#include "screens/kitchen/kitchen_shell_state.h"
#include "screens/register/pos_shell_fixture.h"
#include "services/kitchen_dock_storage.h"
#include "support/fake_kitchen_routes.h"

using namespace std::chrono_literals;
using namespace shell_fixture;

namespace {

// Each test calls signIn(), which starts the app on a fresh Rig whose server gives prepared
// answers and builds a KitchenController on the rig's API. shell() then sets up a
// KitchenShellState over both controllers, with its ways out replaced by recorders. The tests
// drive the shell and compare the recorded mode switches, time picks and toasts with the
// controllers' own values. signIn() must come before shell(), which hands over the raw controller
// pointers made there. The filter and dock tests put their own state objects on the same two
// controllers instead.
const QStringList allRights{"access_pos", "access_pos_captain", "access_kitchen"};
// With one mode only there is nothing to go back to: canLeave() is false and the menu has neither
// "register" nor "waiter".
const QStringList kitchenOnly{"access_kitchen"};

} // namespace

class TestKitchenShell : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the kitchen controller goes before the rig whose
    // API and print jobs it points to. Keep rig declared above kitchen.
    std::unique_ptr<Rig> rig;
    std::shared_ptr<FakeKitchenRoutes> routes;
    std::unique_ptr<KitchenController> kitchen;
    // The modes the shell asked for, in order. The recorder does not pass them on, so the
    // controller's own mode stays as it was.
    QList<PosWorkMode> switched;
    int printerSetupOpened = 0;
    // What the time picker returns next; empty means it was closed without a choice.
    std::optional<QTime> pickAnswer;
    // The time each opened picker started from, which also counts how often it was opened.
    QList<QTime> pickedFrom;

    // May be called again within a test to change user: everything is rebuilt, so states made
    // earlier must not be used with the new controllers until they are set again.
    void signIn(const QStringList &permissions, bool delivery = true)
    {
        // The kitchen controller holds raw pointers into the rig, so it has to go first.
        kitchen.reset();
        rig.reset();
        rig = std::make_unique<Rig>();
        routes = FakeKitchenRoutes::install(rig->server);
        rig->storeServer(rig->server.url());
        rig->storeSession(rig->session(42, true));
        rig->answerMe(profileJson(permissions, true));
        QJsonObject boot = menuBootstrap(permissions);
        if (!delivery) {
            // value() returns a copy, so the changed restaurant object is written back into the
            // bootstrap below.
            QJsonObject restaurant = boot.value("restaurant").toObject();
            restaurant["ordering"] = QJsonObject{{"enable_delivery", false}};
            boot["restaurant"] = restaurant;
        }
        rig->answerBootstrap(boot);
        rig->make(saleTimings());
        posWait(rig->controller->initialize());
        // The start stops at the mode picker only for some rights; otherwise there is no choice to
        // make here.
        if (rig->controller->phase() == PosAppPhase::modePicker)
            posWait(rig->controller->selectWorkMode(PosWorkMode::kitchen));
        KitchenControllerTimings t;
        // An hour between polls and delivery checks keeps periodic work out of a test, so what the
        // board knows changes only through what the test does.
        t.poll = 1h;
        t.autoDeliverCheck = 1h;
        // An empty chime keeps the run silent.
        t.chime = [] {};
        kitchen = std::make_unique<KitchenController>(rig->api.get(), &rig->printJobs, nullptr, t);
    }

    std::unique_ptr<KitchenShellState> shell(qreal width)
    {
        auto s = std::make_unique<KitchenShellState>();
        // Starts from the standard neighbours and replaces only those that would leave the shell
        // or open something, so the rest behave as usual.
        KitchenShellState::Neighbours n = s->standardNeighbours();
        n.switchMode = [this](PosWorkMode mode) -> QCoro::Task<void> {
            switched << mode;
            co_return;
        };
        // Notes the offered time before answering, so a test sees where the picker opened even
        // when nothing is chosen.
        n.pickTime = [this](QTime initial) -> QCoro::Task<std::optional<QTime>> {
            pickedFrom << initial;
            co_return pickAnswer;
        };
        n.toggleFullscreen = [] { return true; };
        n.isFullscreen = [] { return false; };
        n.openPrinterSetup = [this]() -> QCoro::Task<void> {
            ++printerSetupOpened;
            co_return;
        };
        s->setNeighbours(n);
        s->setPosController(rig->controller.get());
        s->setKitchen(kitchen.get());
        s->setWindowWidth(width);
        return s;
    }

    // Keeps the menu's order, so comparing the result checks the order of the entries as well as
    // which are present.
    static QStringList values(const QVariantList &entries)
    {
        QStringList out;
        for (const QVariant &entry : entries)
            out << entry.toMap().value("value").toString();
        return out;
    }

private slots:
    // Runs before each data row too. The controllers are not touched, since signIn() renews them.
    void init()
    {
        switched.clear();
        printerSetupOpened = 0;
        pickedFrom.clear();
        pickAnswer.reset();
    }

    void cleanupTestCase()
    {
        kitchen.reset();
        rig.reset();
    }

    // The first two rows sit on either side of the 900 px limit: 900 is wide, 899 is narrow and
    // puts appearance, filters and fullscreen at the front of the menu. The third shows that
    // rights, not width, remove the other modes.
    void headerAndMenuFollowWidthAndRights_data()
    {
        QTest::addColumn<QStringList>("rights");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("canLeave");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("all rights, 900") << allRights << 900.0 << false << true
                                         << QStringList{"register", "waiter", "sounds", "kot_reset", "printer", "updates", "logout"};
        QTest::newRow("all rights, 899")
            << allRights << 899.0 << true << true
            << QStringList{"appearance", "filters", "fullscreen", "register", "waiter", "sounds", "kot_reset", "printer", "updates",
                           "logout"};
        QTest::newRow("kitchen only") << kitchenOnly << 1920.0 << false << false
                                      << QStringList{"sounds", "kot_reset", "printer", "updates", "logout"};
    }

    void headerAndMenuFollowWidthAndRights()
    {
        QFETCH(QStringList, rights);
        QFETCH(qreal, width);
        QFETCH(bool, narrow);
        QFETCH(bool, canLeave);
        QFETCH(QStringList, menu);
        signIn(rights);
        auto s = shell(width);
        QCOMPARE(s->narrow(), narrow);
        QCOMPARE(s->canLeave(), canLeave);
        QCOMPARE(values(s->menuEntries()), menu);
        QVERIFY(!s->languageOffered());
        // The entry's place differs by row (3, 6 and 1), so it is looked up in the expected menu.
        QCOMPARE(s->menuEntries().at(menu.indexOf("kot_reset")).toMap().value("label").toString(),
                 QStringLiteral("KOT flush · 4:00 AM"));

        // "Live" from the first frame, before the board has started.
        QVERIFY(!kitchen->isRunning());
        QCOMPARE(s->connection(), QStringLiteral("live"));

        // The boot starts the board for the signed-in session, once.
        s->boot();
        // boot() returns before the board runs, hence the wait.
        QTRY_VERIFY(kitchen->isRunning());
        QCOMPARE(s->connection(), QStringLiteral("live"));
        QCOMPARE(s->branchName(), QStringLiteral("MG Road"));
        QCOMPARE(s->activeText(), QStringLiteral("0 active"));
    }

    // The board's last poll answered, but the app since found the server
    // unreachable: the badge follows the app, and comes back with it.
    void aKnownOutageReadsOfflineThoughTheBoardLastAnswered()
    {
        signIn(kitchenOnly);
        auto s = shell(1280);
        s->setConnectivityObject(rig->connectivity.get());
        s->boot();
        QTRY_VERIFY(kitchen->isLive());
        QCOMPARE(s->connection(), QStringLiteral("live"));
        QSignalSpy changed(s.get(), &KitchenShellState::changed);
        rig->goOffline();
        // No waiting here: the shell must have announced the change by the time goOffline()
        // returns, or a bound badge would keep its old text.
        QVERIFY(!changed.isEmpty());
        // The next poll is an hour away, so the board still counts itself live and only the app's
        // connectivity can turn the badge offline.
        QVERIFY(kitchen->isLive());
        QCOMPARE(s->connection(), QStringLiteral("offline"));
        rig->goOnline();
        QCOMPARE(s->connection(), QStringLiteral("live"));
    }

    // An entry the user has no right to is refused when selected, even though the menu would not
    // have listed it.
    void backGoesToTheRegisterFirstAndRightsAreCheckedAtSelection()
    {
        signIn(allRights);
        auto s = shell(1280);
        posWait(s->backAsync());
        posWait(s->selectMenuAsync(QStringLiteral("waiter")));
        // An unknown entry is ignored without an error.
        posWait(s->selectMenuAsync(QStringLiteral("no such entry")));
        QCOMPARE(switched, (QList<PosWorkMode>{PosWorkMode::register_, PosWorkMode::waiter}));
        // The display prints: its printer and automatic-ticket switch are a tap away.
        posWait(s->selectMenuAsync(QStringLiteral("printer")));
        QCOMPARE(printerSetupOpened, 1);

        signIn(kitchenOnly);
        auto only = shell(1280);
        posWait(only->backAsync());
        posWait(only->selectMenuAsync(QStringLiteral("register")));
        // The records still hold the two switches of the first user; neither call of the
        // kitchen-only user added a third.
        QVERIFY(switched.size() == 2);
    }

    void kotFlushTimeIsStoredAndAnnounced()
    {
        signIn(allRights);
        ToastRecorder toasts;
        auto s = shell(1280);
        posWait(kitchen->ensureRunningFor(rig->controller.get()));

        posWait(s->selectMenuAsync(QStringLiteral("kot_reset")));
        // pickAnswer is still empty, so this pick is a cancel: the picker opened at the current
        // 4:00, and nothing is stored or announced.
        QCOMPARE(pickedFrom, QList<QTime>{QTime(4, 0)});
        QCOMPARE(kitchen->kotResetTime(), QTime(4, 0));
        QVERIFY(toasts.messages().isEmpty());

        // Five past midnight also checks the 12-hour text, where hour 0 must read as 12 AM.
        pickAnswer = QTime(0, 5);
        posWait(s->selectMenuAsync(QStringLiteral("kot_reset")));
        QCOMPARE(kitchen->kotResetTime(), QTime(0, 5));
        QCOMPARE(toasts.messages(),
                 QStringList{"KOT auto-flush set to 12:05 AM. Older tickets drop off the board."});
        QCOMPARE(values(s->menuEntries()).indexOf("kot_reset"), 3);
        QCOMPARE(s->menuEntries().at(3).toMap().value("label").toString(), QStringLiteral("KOT flush · 12:05 AM"));

        // A shell gone before the time is stored shows nothing.
        pickAnswer = QTime(1, 0);
        // The task starts running at the call, so the shell is disposed of with the selection
        // already under way. It is awaited by move because a task cannot be copied.
        QCoro::Task<void> picking = s->selectMenuAsync(QStringLiteral("kot_reset"));
        s->dispose();
        posWait(std::move(picking));
        // The one message is the earlier 12:05 AM toast.
        QCOMPARE(toasts.messages().size(), 1);
    }

    // Without delivery at the register the chip goes, and a delivery filter
    // left over returns to all tickets; the stored order keeps delivery.
    void deliveryChipFollowsTheRegister()
    {
        signIn(allRights, false);
        posWait(kitchen->ensureRunningFor(rig->controller.get()));
        KitchenKotFilterOrder order;
        KitchenFilterState filters;
        filters.setController(kitchen.get());
        filters.setFilterOrder(&order);
        // Set before the register controller is attached, so the filter state meets a delivery
        // filter that is already active.
        kitchen->setChannelFilter(QStringLiteral("delivery"));
        filters.setPosController(rig->controller.get());
        QVERIFY(!filters.deliveryAllowed());
        QVERIFY(!filters.visibleKeys().contains("delivery"));
        QVERIFY(order.orderedKeys().contains("delivery"));
        // The filter is still in place right after attaching; it is dropped on a later turn of the
        // event loop, which the next line waits for.
        QCOMPARE(kitchen->channelFilter(), std::optional<QString>("delivery"));
        QTRY_COMPARE(kitchen->channelFilter(), std::nullopt);
    }

    void dockFullDisplayKeepsTheDockOpenAndSwitchesToTheKitchen()
    {
        signIn(allRights);
        // signIn() ends in the kitchen, so the register is chosen first to make the later switch
        // visible.
        posWait(rig->controller->switchWorkMode(PosWorkMode::register_));
        KitchenDockPanelState dock;
        dock.setController(kitchen.get());
        dock.setPosController(rig->controller.get());
        int closes = 0;
        connect(&dock, &KitchenDockPanelState::closeRequested, this, [&closes] { ++closes; });
        posWait(dock.openFullDisplayAsync());
        QCOMPARE(closes, 1);
        // The dock asks to be closed, yet its stored state stays open for the next time.
        QVERIFY(posWait(KitchenDockStorage::readOpen(9)));
        QCOMPARE(rig->controller->workMode(), std::optional<PosWorkMode>(PosWorkMode::kitchen));

        // Without kitchen rights the full display must not open. The former controllers went with
        // the former rig, so the same dock is given the new ones, and the close count stays at 1.
        signIn({"access_pos"});
        dock.setController(kitchen.get());
        dock.setPosController(rig->controller.get());
        posWait(dock.openFullDisplayAsync());
        QCOMPARE(closes, 1);
    }
};

QTEST_MAIN(TestKitchenShell)
#include "tst_kitchen_shell.moc"
