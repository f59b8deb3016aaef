// The order board, the cart mirror and the DQR images page: their states
// against the fake server and a pseudo-terminal DQR-222, and their QML.
#include <QBuffer>
#include <QImage>
#include <QQmlContext>
#include <QtTest>

#include "app/pos_display_mode.h"
#include "screens/customer_display/cart_mirror_page_state.h"
#include "screens/customer_display/dqr222_advertisement_page_state.h"
#include "screens/customer_display/order_board_page_state.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/dqr222_media_operations.h"
#include "services/pos_storage.h"
#include "services/secret_store.h"
#include "support/fake_pos_server.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/pty_display.h"
#include "support/qml_screen_harness.h"

namespace {

// The branch 5 and terminal T1 in these two paths are the ones inputs() puts into the setup.
// Change one side without the other and the pages ask the fake server for a path that no test has
// answered.
const QByteArray boardPath = "/api/v1/display/5/T1/bootstrap";
const QByteArray cartPath = "/api/v1/displays/sync/5/T1";

// Encodes a plain one-colour picture in memory, so a test can make a JPEG of exact dimensions
// without an image file on disk. The low quality of 20 keeps the bytes few; the tests care about
// width and height, not about the picture.
QByteArray jpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 20);
    return bytes;
}

} // namespace

// Each test scripts the fake server or the pseudo-terminal display first, then builds a page
// state, drives it, and mostly loads the matching QML page on top of it through the harness. The
// server, the secret store, the temporary directory and the voice service are shared by all tests,
// so init() puts the shared parts back before each one. QObject has to stay the first base class,
// because moc requires it.
class TestCustomerDisplayPagesQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    QTemporaryDir dir;
    // Held here as well as by SecretStore, which gets it in initTestCase() and is set back to null
    // in cleanupTestCase().
    std::shared_ptr<InMemorySecretStore> secrets;
    // One listening server serves the whole run. Its replies belong to a single test: init() drops
    // them, so a test must set its own before it starts a page state.
    FakePosServer server;
    // Filled by the toast callback that board() installs, in the order the toasts came, and
    // emptied by init().
    QStringList toasts;

    // Builds the setup of a signed-in till: restaurant, branch 5, terminal T1 and its sync token.
    // It returns a fresh copy on each call, so a test can take a part away, as
    // aRejectedSetupShowsTheErrorBand() does with the terminal. Call it after initTestCase() has
    // the server listening, since it reads the server's URL.
    CustomerDisplayController::Inputs inputs() const
    {
        CustomerDisplayController::Inputs in;
        PosBootstrap bootstrap;
        bootstrap.restaurant.name = QStringLiteral("Spice Route");
        bootstrap.branch.id = 5;
        bootstrap.branch.name = QStringLiteral("Centre");
        in.bootstrap = bootstrap;
        in.serverUrl = server.url();
        PosTerminalInfo terminal;
        terminal.code = QStringLiteral("T1");
        terminal.syncToken = QStringLiteral("sync-1");
        in.terminal = terminal;
        return in;
    }

    // The toast callback captures this test object, and the voice service is the process-wide
    // instance, so what one board does to the voice is visible to whatever else uses the service
    // until init() resets it.
    std::unique_ptr<OrderBoardPageState> board()
    {
        auto state = std::make_unique<OrderBoardPageState>(inputs(), &CustomerVoiceService::instance());
        state->setToast([this](const QString &text) { toasts << text; });
        return state;
    }

    // Wraps the cart in the envelope the sync endpoint answers with. A later call replaces the
    // cart for branch 5 and terminal T1; other terminals need their own setReply().
    void answerCart(const QJsonObject &cart)
    {
        server.setReply("GET", cartPath, FakeReply::json(200, QJsonObject{{"cart", cart}}));
    }

    // Writes the bytes under the temporary directory and returns the full path. WriteOnly
    // truncates, so a name used twice holds the later bytes. The file is closed when out goes out
    // of scope, so the caller can read it at once.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile out(dir.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return out.fileName();
    }

private slots:
    // The storage paths and the secret store are redirected before anything can open them. QVERIFY
    // returns on failure, so the QML engine is not started when the server cannot listen.
    void initTestCase()
    {
        // Test mode and the INI path below keep the run away from the settings of the user who
        // runs it; what the tests save in user-scope INI settings lands in the temporary
        // directory, which goes away with this object.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        QVERIFY(server.listen());
        QVERIFY(startQml(this));
    }
    // The QML side stops first, while the secret store and the voice service that its pages may
    // use are still in place.
    void cleanupTestCase()
    {
        stopQml();
        SecretStore::setShared(nullptr);
        CustomerVoiceService::instance().resetForTesting();
    }
    // Runs before each test function and before each data row. It clears process-wide state, but
    // not the preferences on disk: a test that saves a setup must remove it itself, as
    // theSheetRefusesFieldsItCannotUse() does.
    void init()
    {
        resetScreens();
        PosStorage::resetProcessCache();
        server.resetRoutes();
        server.clear();
        toasts.clear();
        CustomerVoiceService &voice = CustomerVoiceService::instance();
        voice.resetForTesting();
        // These hooks go in after the reset. With no gap between cues and a cue that finishes at
        // once, an announcement makes no sound and costs no waiting time. A test that wants to
        // count cues installs its own.
        voice.setCueGapForTesting(std::chrono::milliseconds(0));
        voice.setCueForTesting([]() -> QCoro::Task<void> { co_return; });
        PosDisplayMode::reset();
    }
    // Runs after a failed test too, so a page left open by an early return does not reach the next
    // test.
    void cleanup() { resetScreens(); }

    // Checks the layout arithmetic without loading a page. The break lies between 899 and 900: 899
    // is still compact and stacked, 900 is neither.
    void boardLayoutRules()
    {
        QVERIFY(OrderBoardPageState::isCompact(899));
        QVERIFY(!OrderBoardPageState::isCompact(900));
        QVERIFY(OrderBoardPageState::stacked(899));
        QVERIFY(!OrderBoardPageState::stacked(900));
        // Each entry is width, whether it is the ready column, and the expected number of columns.
        // At 1000 the ready side gets 4 and the preparing side 5; at 300 both get 2.
        const QList<std::tuple<qreal, bool, int>> grid = {
            {1000, true, 4}, {1000, false, 5}, {1500, true, 4}, {1500, false, 5}, {300, true, 2}, {300, false, 2}, {760, false, 4}};
        for (const auto &[width, ready, columns] : grid)
            QCOMPARE(OrderBoardPageState::gridColumns(width, ready), columns);

        // Every tile in view, as large as that allows.
        for (const QSizeF area : {QSizeF(603, 518), QSizeF(952, 300), QSizeF(320, 400)}) {
            // Both column kinds are tried with 1 to 16 tiles in three areas: 96 combinations. The
            // text in where names the failing one, since the line number alone would not.
            for (int count = 1; count <= 16; ++count) {
                for (bool ready : {true, false}) {
                    const QVariantMap grid = OrderBoardPageState::tileGrid(area.width(), area.height(), count, ready);
                    const int columns = grid.value("columns").toInt();
                    // Integer division rounded up: 5 tiles in 3 columns give (5 + 3 - 1) / 3 = 2
                    // rows, the second not full.
                    const int rows = (count + columns - 1) / columns;
                    const qreal cellHeight = grid.value("cellHeight").toReal();
                    const QString where = QStringLiteral("%1 tiles in %2 x %3").arg(count).arg(area.width()).arg(area.height());
                    // gridColumns() is the lower bound here. tileGrid() may add columns to bring
                    // more tiles into view, but may not go below it.
                    QVERIFY2(columns >= OrderBoardPageState::gridColumns(area.width(), ready), qPrintable(where));
                    QVERIFY2(cellHeight >= 72, qPrintable(where));
                    // 72 is the smallest cell height, and it wins over fitting. In the 320 x 400
                    // area, 16 tiles in 2 columns would need 8 rows, 576 high at the least, so the
                    // fit is not demanded there. The 0.01 absorbs floating-point rounding.
                    if (rows * 72 <= area.height())
                        QVERIFY2(rows * cellHeight <= area.height() + 0.01, qPrintable(where));
                }
            }
        }
        // Five ready tokens in the column of a 1366 x 768 board: three across, two rows.
        const QVariantMap five = OrderBoardPageState::tileGrid(603, 518, 5, true);
        // Three columns share the width of 603 evenly: 603 / 3 = 201.
        QCOMPARE(five.value("columns").toInt(), 3);
        QCOMPARE(five.value("cellWidth").toReal(), 201.0);
    }

    // Checks on the real page what boardLayoutRules() checks as numbers: at 1366 x 768, the text
    // of all five ready tokens lies wholly inside the ready column.
    void fiveReadyTokensAllShow()
    {
        QJsonArray ready;
        for (int token = 1; token <= 5; ++token)
            ready.append(QJsonObject{{"id", token}, {"token", QString::number(token)}});
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{{"ready", ready}}));
        auto state = board();
        state->start();
        QTRY_COMPARE(state->ready().size(), 5);
        // The QML below refers to the state by the name boardState, so the context property has to
        // be set before load(). The other page tests keep the same order.
        engine->rootContext()->setContextProperty(QStringLiteral("boardState"), state.get());
        QQuickItem *page = load("import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { state: boardState }",
                                QSize(1366, 768));
        QVERIFY(page);
        QTRY_VERIFY(find(QStringLiteral("readyColumn")));
        QQuickItem *column = find(QStringLiteral("readyColumn"));
        // Positions are read only after this holds; a tile still on the move would be measured in
        // the wrong place.
        QVERIFY(atRest());
        // The column and the token texts sit at different depths of the item tree, so both are
        // mapped to scene coordinates before they are compared.
        const QRectF inView = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
        QStringList shown;
        // Walks the visual tree breadth first from the column, since the tiles are created at run
        // time and several share one object name. find() would give just one of them.
        QList<QQuickItem *> queue{column};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("tokenText") && item->isVisible()) {
                const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                // The whole text rectangle must be inside. A token cut off at the edge is left out
                // of the list, and the comparison below fails.
                if (inView.contains(at))
                    shown << item->property("text").toString();
            }
            queue << item->childItems();
        }
        // The walk's order carries no meaning, so the texts are sorted. Sorting as strings works
        // because the tokens have one digit; \"10\" would come before \"2\".
        shown.sort();
        QCOMPARE(shown, (QStringList{"1", "2", "3", "4", "5"}));
        state->close();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A change to the board lets only the token new to its column play the
    // entrance; the tiles already shown stand still, and none enter on the
    // first load.
    void onlyANewTokenEnters()
    {
        // The id is the token's own number, so a token that moves from preparing to ready keeps
        // its id between the two replies, as 41 does below.
        const auto reply = [](const QStringList &preparing, const QStringList &ready) {
            QJsonArray p, r;
            for (const QString &token : preparing)
                p.append(QJsonObject{{"id", token.toInt()}, {"token", token}});
            for (const QString &token : ready)
                r.append(QJsonObject{{"id", token.toInt()}, {"token", token}});
            return FakeReply::json(200, QJsonObject{{"preparing", p}, {"ready", r}});
        };
        // Gives the tokens whose row has the enters flag set, in row order. An empty list means
        // nothing plays the entrance.
        const auto entering = [](const QVariantList &rows) {
            QStringList tokens;
            for (const QVariant &row : rows) {
                if (row.toMap().value("enters").toBool())
                    tokens << row.toMap().value("token").toString();
            }
            return tokens;
        };
        server.setReply("GET", boardPath, reply({"41", "43"}, {"40"}));
        auto state = board();
        state->start();
        QTRY_COMPARE(state->ready().size(), 1);
        QVERIFY(entering(state->preparing()).isEmpty());
        QVERIFY(entering(state->ready()).isEmpty());

        // The page is loaded on a board that already has its tokens, so the tiles made now belong
        // to the first load and the next reply is a true change.
        engine->rootContext()->setContextProperty(QStringLiteral("boardState"), state.get());
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { state: boardState }",
                     QSize(1366, 768)));
        QTRY_VERIFY(find(QStringLiteral("tokenTile")));

        // 41 is ready now and 44 came in: each enters its own column once.
        server.setReply("GET", boardPath, reply({"43", "44"}, {"41", "40"}));
        // Asks for the board again at once, so the test does not depend on the polling interval.
        state->retry();
        QTRY_COMPARE(state->preparing().size(), 2);
        // This wait shows that the new reply has arrived: ready grows from 1 to 2. The preparing
        // column had 2 tokens before and has 2 after, so the check above it can pass on the old
        // board.
        QTRY_COMPARE(state->ready().size(), 2);
        QCOMPARE(entering(state->preparing()), QStringList{"44"});
        QCOMPARE(entering(state->ready()), QStringList{"41"});
        int playing = 0;
        // Counts over the area that holds the tiles of both columns. 44 enters preparing and 41
        // enters ready, which makes 2; 43 and 40 were there before and must not count.
        QList<QQuickItem *> queue{find(QStringLiteral("tokenArea"))};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == QLatin1String("tokenTile") && item->property("entering").toBool())
                ++playing;
            queue << item->childItems();
        }
        QCOMPARE(playing, 2);
        state->close();
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Covers how a cart line is worded: the amount in the cart's currency and the modifiers joined
    // by a comma. The reply has no subtotal, so the $13.50 shown as subtotal has to be derived
    // from the line or the total.
    void cartLinesReadLikeTheRegister()
    {
        answerCart(QJsonObject{{"items", QJsonArray{QJsonObject{
                                             {"name", "Burger"}, {"quantity", 1}, {"price", 13.5},
                                             {"modifiers", QJsonArray{QJsonObject{{"name", "Extra cheese"}},
                                                                      QJsonObject{{"name", "No onion"}}}}}}},
                               {"total", 13.5}, {"currency", "USD"}});
        // Without a branch and terminal of its own the page uses those of inputs(), which is the
        // path answerCart() has answered.
        CartMirrorPageState state(inputs(), &CustomerVoiceService::instance(), std::nullopt, std::nullopt);
        // Calls the controller directly instead of start() and waits for it to finish, so the
        // lines can be read on the next statement without a retrying check.
        posWait(state.controller().showCartDisplay(std::nullopt, std::nullopt));
        const QVariantMap line = state.lines().first().toMap();
        QCOMPARE(line.value("amount").toString(), QStringLiteral("$13.50"));
        QCOMPARE(line.value("options").toString(), QStringLiteral("Extra cheese, No onion"));
        QCOMPARE(state.grandTotalText(), QStringLiteral("$13.50"));
        QCOMPARE(state.subtotalText(), QStringLiteral("$13.50"));

        engine->rootContext()->setContextProperty(QStringLiteral("cartState"), &state);
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nCustomerCartDisplayPage { state: cartState }", QSize(1280, 800)));
        QTRY_VERIFY(find(QStringLiteral("lineOptions")));
        QCOMPARE(find(QStringLiteral("lineOptions"))->property("text").toString(), QStringLiteral("Extra cheese, No onion"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Follows one board from construction to close(): the customer screen mark, the display mode,
    // the wide and narrow layouts, full screen, and the way to the kitchen display.
    void boardShowsTokensAndMarksTheCustomerScreen()
    {
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{
            {"preparing", QJsonArray{QJsonObject{{"id", 1}, {"token", "41"}}}},
            {"ready", QJsonArray{QJsonObject{{"id", 2}, {"token", "40"}}}}}));
        auto state = board();
        // The mark is set by building the state, before start(); close() at the end of this test
        // takes it away again.
        QVERIFY(CustomerVoiceService::instance().customerScreenActive());
        state->start();
        QVERIFY(PosDisplayMode::isEnabled());
        QTRY_COMPARE(state->ready().size(), 1);
        QCOMPARE(state->preparing().first().toMap().value("token").toString(), QStringLiteral("41"));
        QVERIFY(state->online());
        QCOMPARE(state->restaurantName(), QStringLiteral("Spice Route"));

        engine->rootContext()->setContextProperty(QStringLiteral("boardState"), state.get());
        QQuickItem *page = load("import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { state: boardState }",
                                QSize(1280, 800));
        QVERIFY(page);
        QTRY_VERIFY(find(QStringLiteral("connectionPill")));
        // A check that an item is absent does not wait, so it comes after the wait for the pill,
        // which shows that the page has been built.
        QVERIFY(!find(QStringLiteral("errorBand")));
        QVERIFY(!find(QStringLiteral("optionsButton")));
        // Narrow: the options menu instead of the icons, no pill.
        page->setSize(QSize(899, 800));
        QTRY_VERIFY(find(QStringLiteral("optionsButton")));
        QVERIFY(!find(QStringLiteral("connectionPill")));

        // Full screen flips through the desktop window control.
        state->toggleFullScreen();
        QVERIFY(!state->fullScreen());
        QCOMPARE(state->fullScreenLabel(), QStringLiteral("Fullscreen"));
        QVERIFY(!PosDisplayMode::isEnabled());

        // "Kitchen display" leaves the board for the kitchen display, not as Exit does.
        QSignalSpy toKitchen(state.get(), &OrderBoardPageState::kitchenRequested);
        QSignalSpy leaving(state.get(), &OrderBoardPageState::closeRequested);
        QTRY_VERIFY(find(QStringLiteral("kitchenButton")));
        tap(find(QStringLiteral("kitchenButton")));
        QTRY_COMPARE(toKitchen.count(), 1);
        // The board also asks to be closed, once, just as on other ways out. The owner tells the
        // two apart by kitchenAsked().
        QCOMPARE(leaving.count(), 1);
        QVERIFY(state->kitchenAsked());

        state->close();
        QVERIFY(!CustomerVoiceService::instance().customerScreenActive());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Muting and enabling each give one toast, and enabling also plays one test announcement. The
    // voice starts out enabled.
    void voiceToggleTellsWithAToast()
    {
        auto state = board();
        int cues = 0;
        CustomerVoiceService &voice = CustomerVoiceService::instance();
        // Replaces the silent cue of init() with one that counts. It refers to the local counter,
        // and the reset in init() runs before the next test.
        voice.setCueForTesting([&cues]() -> QCoro::Task<void> {
            ++cues;
            co_return;
        });
        QVERIFY(state->voiceEnabled());
        QCOMPARE(state->voiceLabel(), QStringLiteral("Mute voice"));
        posWait(state->toggleVoiceNow());
        // Compares the whole list, not just its last entry, so a second toast for the same toggle
        // would fail here.
        QCOMPARE(toasts, QStringList{"Voice announcements muted"});
        QCOMPARE(state->voiceLabel(), QStringLiteral("Enable voice"));
        QCOMPARE(cues, 0);
        // Muted: a ready token is not even queued.
        voice.announceReadyToken(QStringLiteral("12"));
        QVERIFY(voice.waitingTokens().isEmpty());
        posWait(state->toggleVoiceNow());
        QCOMPARE(toasts.last(), QStringLiteral("Voice announcements enabled (Testing Token 1)"));
        QVERIFY(state->voiceEnabled());
        QCOMPARE(cues, 1); // the one test announcement
    }

    // Fields the board could never poll with are refused in the sheet, which
    // stays open; the board keeps its setup and shows no refusal as an outage.
    void theSheetRefusesFieldsItCannotUse_data()
    {
        // An empty refusal marks a row that must be accepted. Branch 7 is not the branch of
        // inputs(); it passes because the test names 5 and 7 as known, while 99 is a valid number
        // outside that list. The slug \" !! \" is not empty as typed, yet counts as missing.
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("letters") << "spice-route" << "abc" << "Enter the branch ID as a number, such as 1.";
        QTest::newRow("zero") << "spice-route" << "0" << "Enter the branch ID as a number, such as 1.";
        QTest::newRow("unknown branch") << "spice-route" << "99" << "Branch 99 is not one of this restaurant's branches.";
        QTest::newRow("no slug") << " !! " << "5" << "Enter the restaurant slug.";
        QTest::newRow("a branch of the staff") << "spice-route" << "7" << "";
    }

    // Saves one row's fields and checks that the outcome is all or nothing: a refusal gives its
    // text, no setupSaved signal and no stored slug, while acceptance gives the signal and the
    // stored slug.
    void theSheetRefusesFieldsItCannotUse()
    {
        QFETCH(QString, slug);
        QFETCH(QString, branch);
        QFETCH(QString, refusal);
        // Branch 5 is what the board polls at the start, branch 7 what it polls after the accepted
        // row. Both need an answer, or the checks for no error and for being online could fail
        // because of a missing reply.
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{}));
        server.setReply("GET", "/api/v1/display/7/T1/bootstrap", FakeReply::json(200, QJsonObject{}));
        auto state = board();
        state->setKnownBranches({5, 7});
        engine->rootContext()->setContextProperty(QStringLiteral("boardState"), state.get());
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { state: boardState }", QSize(1280, 800)));
        state->start();
        // Lets the first load end, so that what is checked after the save comes from the save.
        QTRY_VERIFY(!state->controller().state().isLoading);
        QSignalSpy saved(state.get(), &OrderBoardPageState::setupSaved);
        posWait(state->saveSetupNow(slug, branch));
        QCOMPARE(state->setupError(), refusal);
        QCOMPARE(saved.count(), refusal.isEmpty() ? 1 : 0);
        QVERIFY(state->errorMessage().isEmpty());
        QVERIFY(state->online());
        QCOMPARE(PosStorage::openPreferences()->contains(CustomerDisplayRepository::slugKey), refusal.isEmpty());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
        // The next test starts without a stored setup.
        const auto preferences = PosStorage::openPreferences();
        for (const QString &key : preferences->allKeys()) {
            if (key.startsWith(QLatin1String("customer_display_")))
                preferences->remove(key);
        }
        // Written out before the process cache is dropped, so that the next opening reads the file
        // without these keys.
        preferences->sync();
        PosStorage::resetProcessCache();
    }

    // With a PIN set the sheet opens only after the right PIN, and no save
    // goes through a sheet that was not opened with it.
    void theSetupWaitsForTheStaffPin()
    {
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{}));
        auto state = board();
        QStringList checked;
        // The check answers with an empty string for the right PIN and with the text to show for a
        // wrong one. It also keeps what it was asked, for the comparison at the end.
        state->setPinCheck([&checked](QString pin) -> QCoro::Task<QString> {
            checked << pin;
            co_return pin == u"246802" ? QString() : QStringLiteral("Incorrect PIN");
        });
        engine->rootContext()->setContextProperty(QStringLiteral("boardState"), state.get());
        QQuickItem *page = load("import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { state: boardState }",
                                QSize(1280, 800));
        QVERIFY(page);
        state->start();
        QTRY_VERIFY(!state->controller().state().isLoading);
        QSignalSpy opened(state.get(), &OrderBoardPageState::setupOpenRequested);
        QSignalSpy asked(state.get(), &OrderBoardPageState::pinRequested);

        // A save before any PIN was entered. Nothing is checked right here: the stored slug is
        // looked for once, after the second attempt below, and its absence covers both.
        posWait(state->saveSetupNow(QStringLiteral("spice-route"), QStringLiteral("5")));
        // Calls the page's own QML function, as opening the sheet does. With a PIN check in place
        // it leads to pinRequested, not to setupOpenRequested.
        QMetaObject::invokeMethod(page, "openSetup");
        QCOMPARE(asked.count(), 1);
        QTRY_VERIFY(find(QStringLiteral("setupPinField")));
        posWait(state->submitPinNow(QStringLiteral("1234")));
        QCOMPARE(state->pinError(), QStringLiteral("Incorrect PIN"));
        // A wrong PIN must not unlock saving either.
        posWait(state->saveSetupNow(QStringLiteral("spice-route"), QStringLiteral("5")));
        QCOMPARE(opened.count(), 0);
        QVERIFY(!find(QStringLiteral("slugField")));
        QVERIFY(!PosStorage::openPreferences()->contains(CustomerDisplayRepository::slugKey));

        // The right PIN clears the earlier error and opens the sheet, which is when the slug field
        // first appears.
        posWait(state->submitPinNow(QStringLiteral("246802")));
        QCOMPARE(opened.count(), 1);
        QVERIFY(state->pinError().isEmpty());
        QTRY_VERIFY(find(QStringLiteral("slugField")));
        // Two entries, in this order, also show that the two saves did not run the PIN check
        // themselves.
        QCOMPARE(checked, (QStringList{"1234", "246802"}));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A setup the controller itself refuses (no terminal) still shows on the board.
    void aRejectedSetupShowsTheErrorBand()
    {
        // The sheet accepts these fields, and the refusal comes later, from the controller. That
        // is why setupSaved is sent once although nothing is stored, and why the error shows on
        // the board and the board is offline, unlike in theSheetRefusesFieldsItCannotUse().
        server.setReply("GET", boardPath, FakeReply::json(200, QJsonObject{}));
        CustomerDisplayController::Inputs in = inputs();
        in.terminal.reset();
        // Built directly and not through board(), because board() takes the complete inputs(). No
        // toast callback is installed here.
        auto state = std::make_unique<OrderBoardPageState>(in, &CustomerVoiceService::instance());
        engine->rootContext()->setContextProperty(QStringLiteral("boardState"), state.get());
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { state: boardState }", QSize(1280, 800)));
        state->start();
        QTRY_VERIFY(!state->controller().state().isLoading);
        QSignalSpy saved(state.get(), &OrderBoardPageState::setupSaved);
        posWait(state->saveSetupNow(QStringLiteral("spice-route"), QStringLiteral("5")));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(state->errorMessage(), CustomerDisplayController::invalidSetupText);
        QTRY_VERIFY(find(QStringLiteral("errorBand")));
        QVERIFY(!state->online());
        QVERIFY(!PosStorage::openPreferences()->contains(CustomerDisplayRepository::slugKey));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The rows cover carts with missing or zero figures. With a total of 0 the lines are added:
    // 120 + 80 = 200. A subtotal of 0 beside a total of 250 gives way to 250. With no total at
    // all, 3 x 30 = 90; the count stays \"1 item\", because it counts lines, not units.
    void cartFigures_data()
    {
        QTest::addColumn<QByteArray>("cart");
        QTest::addColumn<QString>("count");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("total");
        QTest::newRow("sum of lines") << QByteArray(R"({"items":[{"name":"A","total":120},{"name":"B","total":80}],"total":0})")
                                      << "2 items" << 200.0 << 200.0;
        QTest::newRow("total only") << QByteArray(R"({"items":[{"name":"A","price":250}],"total":250,"subtotal":0})")
                                    << "1 item" << 250.0 << 250.0;
        QTest::newRow("unit times quantity") << QByteArray(R"({"items":[{"name":"Tea","quantity":3,"price":30}]})")
                                             << "1 item" << 90.0 << 90.0;
        QTest::newRow("empty") << QByteArray(R"({"items":[]})") << "0 items" << 0.0 << 0.0;
    }

    // The cart is kept as JSON text in the table and parsed here, so a row can leave out a field
    // just as a reply would.
    void cartFigures()
    {
        QFETCH(QByteArray, cart);
        answerCart(QJsonDocument::fromJson(cart).object());
        CartMirrorPageState state(inputs(), &CustomerVoiceService::instance(), std::nullopt, std::nullopt);
        posWait(state.controller().showCartDisplay(std::nullopt, std::nullopt));
        // QTEST fetches the expected value from the named column by itself, so only the cart needs
        // QFETCH. The names must match those in cartFigures_data().
        QTEST(state.countText(), "count");
        QTEST(state.subtotal(), "subtotal");
        QTEST(state.grandTotal(), "total");
        QCOMPARE(state.closingLine(), state.lines().isEmpty()
                                          ? QStringLiteral("Your order will appear here once items are added.")
                                          : QStringLiteral("Please proceed to payment to finalize your order."));
    }

    // Starts the mirror on a branch and terminal handed to the page, moves it to another pair,
    // then checks that leaving needs a confirmation.
    void cartMirrorPageAndItsExit()
    {
        QVERIFY(CartMirrorPageState::isCompact(759));
        QVERIFY(!CartMirrorPageState::isCompact(760));
        answerCart(QJsonObject{{"items", QJsonArray{QJsonObject{{"name", "Masala Tea"}, {"quantity", 2}, {"price", 3}}}},
                               {"total", 6}, {"currency", "INR"}});
        // The page's branch and terminal win over the stored setup, which stays.
        server.setReply("GET", "/api/v1/displays/sync/7/T9", FakeReply::json(200, QJsonObject{{"cart", QJsonObject{}}}));
        // The spaces around T9 are deliberate: the request checked below goes to /7/T9, so the
        // code has to be trimmed before it enters the path.
        CartMirrorPageState state(inputs(), &CustomerVoiceService::instance(), 7, QStringLiteral(" T9 "));
        bool answer = false;
        int asked = 0;
        // The callback reads answer by reference, so changing the variable changes the reply to
        // the next exit request without installing a new callback.
        state.setConfirm([&]() -> QCoro::Task<bool> { ++asked; co_return answer; });
        state.start();
        QTRY_VERIFY(!state.loading());
        QCOMPARE(server.lastRequest().path, QByteArray("/api/v1/displays/sync/7/T9"));
        // The pair handed to the page is for this page alone. Storing it would change the branch
        // the customer display uses next time.
        QVERIFY(!PosStorage::openPreferences()->contains(CustomerDisplayRepository::branchIdKey));
        state.setTarget(5, QStringLiteral("T1"));
        // The cart of 7/T9 is empty and that of 5/T1 has one line, so one line proves that the new
        // target was read.
        QTRY_COMPARE(state.lines().size(), 1);
        QCOMPARE(state.placeLine(), QStringLiteral("Centre · T1"));
        // Looks just for the figure, 2 x 3 = 6, and leaves the rupee formatting open.
        QVERIFY(state.grandTotalText().contains(QStringLiteral("6")));

        engine->rootContext()->setContextProperty(QStringLiteral("cartState"), &state);
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nCustomerCartDisplayPage { state: cartState }", QSize(1280, 800)));
        QTRY_VERIFY(find(QStringLiteral("countPill")));
        QVERIFY(!find(QStringLiteral("emptyCart")));

        QSignalSpy closing(&state, &CartMirrorPageState::closeRequested);
        state.requestExit();
        QTRY_COMPARE(asked, 1);
        // A signal that must not come cannot be waited for, so some time passes with the event
        // loop running before the count is read.
        QTest::qWait(20); // nothing may close: only time passes
        QCOMPARE(closing.count(), 0); // cancelled: the page stays and polls on
        answer = true;
        state.requestExit();
        QTRY_COMPARE(closing.count(), 1);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));

        // A compact page keeps the date under its clock.
        QQuickItem *compact =
            load("import \"qrc:/screens/customer_display\"\nCustomerCartDisplayPage { state: cartState }", QSize(759, 900));
        QVERIFY(compact);
        QTRY_VERIFY(find(QStringLiteral("dateText"), compact));
        QCOMPARE(find(QStringLiteral("dateText"), compact)->property("text").toString(), state.dateText());
    }

    // The pages are loaded without a state, so their bindings must cope with having none. Each
    // page comes once wide and once narrow: 760 is below the board's break at 900, and 700 is
    // below the breaks of the cart at 760 and the images page at 980.
    void pagesLoadCleanly_data()
    {
        addCleanLoadRows({
            {"import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { }", QSize(1280, 800)},
            {"import \"qrc:/screens/customer_display\"\nCustomerDisplayPage { }", QSize(760, 900)},
            {"import \"qrc:/screens/customer_display\"\nCustomerCartDisplayPage { }", QSize(1280, 800)},
            {"import \"qrc:/screens/customer_display\"\nCustomerCartDisplayPage { }", QSize(700, 900)},
            {"import \"qrc:/screens/customer_display\"\nDqr222AdvertisementPage { }", QSize(1280, 800)},
            {"import \"qrc:/screens/customer_display\"\nDqr222AdvertisementPage { }", QSize(700, 900)},
        });
    }
    void pagesLoadCleanly() { runCleanLoadRow(); }

    // Checks the page's pure helpers: sizes as text, the wide layout's break at 980 and the file
    // name suggested for a new slide. Sizes change to KB at 1024 and keep one decimal: 54321 /
    // 1024 = 53.05, shown as 53.0 KB.
    void mediaPageRules()
    {
        QCOMPARE(Dqr222AdvertisementPageState::formatBytes(1023), QStringLiteral("1023 B"));
        QCOMPARE(Dqr222AdvertisementPageState::formatBytes(1024), QStringLiteral("1.0 KB"));
        QCOMPARE(Dqr222AdvertisementPageState::formatBytes(54321), QStringLiteral("53.0 KB"));
        QVERIFY(!Dqr222AdvertisementPageState::isWide(979));
        QVERIFY(Dqr222AdvertisementPageState::isWide(980));
        const QList<Dqr222AdvertisementImage> numbered{{"1.jpeg", 1}, {"2.jpeg", 1}, {"10.jpeg", 1}};
        // Entries are the picked name, the stored slides and the suggestion. A usable, free name
        // stays, with its ending made .jpeg. A name with a space, or one already stored whatever
        // its case, is replaced by the highest number plus one: 1, 2 and 10 give 11, compared as
        // numbers, since as text \"2\" would be the highest. With no numbered slide the count
        // starts at 1.
        const QList<std::tuple<QString, QList<Dqr222AdvertisementImage>, QString>> names = {
            {"Photo.JPG", {}, "Photo.jpeg"},
            {"my photo.jpg", numbered, "11.jpeg"},
            {"2.jpg", numbered, "11.jpeg"},
            {"bad name.jpeg", {{"apple.jpeg", 1}}, "1.jpeg"},
            {"Offer.jpeg", {{"offer.JPEG", 1}}, "1.jpeg"},
        };
        for (const auto &[picked, stored, expected] : names)
            QCOMPARE(Dqr222AdvertisementPageState::suggestName(picked, stored), expected);
    }

    // Runs the page state through the real driver and media operations against a scripted display
    // on a pseudo-terminal: reading, playing, picking, saving, replacing and removing. The steps
    // build on one another, so their order matters.
    void mediaPageAgainstTheDisplay()
    {
        ScriptedDqr222 display;
        QVERIFY(display.isValid());
        display.images = {{"1.jpeg", QByteArray(2000, 'x')}};
        display.sounds = {{"Welcome.MP3", QByteArray(300, 'x')}, {"jingle.mp3", QByteArray(40, 'x')}};
        Dqr222DriverOptions options;
        // The protocol's waits are scaled down, to a twentieth in the driver and a fiftieth in the
        // media operations, so the test does not sit through the delays meant for a real device.
        options.serial = Dqr222SerialTiming().scaled(0.05);
        options.timeScale = 0.05;
        // Stands in for the search for a connected device and hands the driver the
        // pseudo-terminal's port.
        options.discover = [&]() -> std::optional<QString> { return display.port(); };
        // The driver, the media operations and the state each use the one declared before it.
        // Locals are destroyed in reverse order, so none outlives what it depends on.
        Dqr222Driver driver(options);
        Dqr222MediaOperations media(driver, Dqr222MediaTiming().scaled(0.02));
        Dqr222AdvertisementPageState state(&media);
        // A new state counts as loading before anything was asked of the display; the first
        // refresh ends that.
        QVERIFY(state.loading());
        QCOMPARE(state.slidesSubtitle(), QStringLiteral("Reading the display…"));
        posWait(state.refreshNow());
        QCOMPARE(state.slidesSubtitle(), QStringLiteral("1 slide in the idle rotation"));
        QCOMPARE(state.audioSubtitle(), QStringLiteral("2 sounds stored on the display"));
        const QVariantList rows = state.audioRows();
        // Two stored sounds give seven rows because slots without a sound are listed too.
        // Welcome.MP3 fills the first slot in spite of its capitals, the second is empty and
        // offers Add, and the sound that belongs to no slot comes last, as row 6.
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows[0].toMap().value("detail").toString(), QStringLiteral("Welcome.MP3 · 300 B"));
        QCOMPARE(rows[0].toMap().value("slotAction").toString(), QStringLiteral("Replace"));
        QCOMPARE(rows[1].toMap().value("detail").toString(), QStringLiteral("Not on this display"));
        QCOMPARE(rows[1].toMap().value("slotAction").toString(), QStringLiteral("Add"));
        QCOMPARE(rows[6].toMap().value("label").toString(), QStringLiteral("Stored on the display"));
        QVERIFY(!rows[6].toMap().value("slot").toBool());

        // Listen on the Welcome row plays the slot's own spelling.
        posWait(state.playOnDeviceNow(QStringLiteral("Welcome.MP3")));
        QCOMPARE(state.statusMessage(), QStringLiteral("Welcome.MP3 is playing on the display."));
        QVERIFY(display.texts().contains(QStringLiteral("play**welcome.mp3")));
        // With the customer display sound off nothing is sent, and the page says so.
        posWait(CustomerVoiceService::instance().setEnabled(false));
        // Forgets the play command sent above; otherwise the check that nothing was sent would
        // find it.
        display.clear();
        posWait(state.playOnDeviceNow(QStringLiteral("Welcome.MP3")));
        QVERIFY(state.statusIsError());
        QCOMPARE(state.statusMessage(), QStringLiteral("Customer display sound is off, so Welcome.MP3 was not played. "
                                                       "Turn the sound on to listen."));
        QTest::qWait(50); // nothing may reach the display: only time passes
        QVERIFY(display.texts().isEmpty());
        // The switch belongs to the shared voice service, so it is turned back on before the
        // remaining steps.
        posWait(CustomerVoiceService::instance().setEnabled(true));

        // A picture that is not 320 x 480 stays out; a picked sound drops a picked slide.
        posWait(state.takeSlide(file("wide.jpg", jpegBytes(480, 320)), std::nullopt));
        QVERIFY(state.statusIsError());
        QCOMPARE(state.statusMessage(), QStringLiteral("Use a 320 × 480 portrait JPEG. This one is 480 × 320."));
        // The right size is accepted. The suggested name gets the .jpeg ending, and it can be
        // edited because no stored slide is being replaced.
        posWait(state.takeSlide(file("Photo.JPG", jpegBytes(320, 480)), std::nullopt));
        QVERIFY(state.hasPickedSlide());
        QCOMPARE(state.fileName(), QStringLiteral("Photo.jpeg"));
        QVERIFY(state.fileNameEditable());
        QCOMPARE(state.composerText(), QStringLiteral("This file will be added. The slides already on the display stay."));
        QByteArray big("ID3");
        // The three bytes of \"ID3\" and 1,966,077 more make 1,966,080, exactly the limit, which
        // is still accepted. The single byte appended further down goes over it.
        big.append(QByteArray(1966077, 'a'));
        posWait(state.takeSound(file("big.mp3", big), QStringLiteral("success.mp3")));
        QVERIFY(state.hasPickedSound());
        QVERIFY(!state.hasPickedSlide());
        big.append('a');
        posWait(state.takeSound(file("bigger.mp3", big), QStringLiteral("success.mp3")));
        QCOMPARE(state.statusMessage(), QStringLiteral("Audio must be 1,966,080 bytes or smaller."));
        // Leaves the sound part empty before the slide steps that follow.
        state.cancelSound();

        // Save a new slide: busy while it runs, then the success message stays over the refresh.
        posWait(state.takeSlide(file("Photo.JPG", jpegBytes(320, 480)), std::nullopt));
        // A QCoro task runs at once up to its first suspension, so busy and the progress message
        // can be checked before the task is awaited.
        auto saving = state.saveSlideNow();
        QVERIFY(state.busy());
        QCOMPARE(state.statusMessage(), QStringLiteral("Saving Photo.jpeg on the display. Keep it connected."));
        // The task can be moved but not copied, hence std::move. Saving includes a new reading of
        // the display, so the slide count below is already 2.
        posWait(std::move(saving));
        QVERIFY(!state.busy());
        QCOMPARE(state.statusMessage(), QStringLiteral("Photo.jpeg added. It joins the idle rotation with the other slides."));
        QCOMPARE(state.slidesSubtitle(), QStringLiteral("2 slides in the idle rotation"));

        // Replacing keeps the stored name; removing the target drops the picked picture.
        posWait(state.takeSlide(file("x.jpg", jpegBytes(320, 480)), QStringLiteral("1.jpeg")));
        QCOMPARE(state.fileName(), QStringLiteral("1.jpeg"));
        QVERIFY(!state.fileNameEditable());
        // Removing asks first; this answers yes each time.
        state.setConfirm([](QString) -> QCoro::Task<bool> { co_return true; });
        posWait(state.removeSlideNow(QStringLiteral("1.jpeg")));
        QCOMPARE(state.statusMessage(), QStringLiteral("1.jpeg removed. The remaining slides keep rotating."));
        // The picked picture was meant to replace 1.jpeg. With that slide gone it has no target,
        // so it is dropped too. Photo.jpeg is the one slide left.
        QVERIFY(!state.hasPickedSlide());
        QCOMPARE(state.slideFiles().size(), 1);

        engine->rootContext()->setContextProperty(QStringLiteral("mediaState"), &state);
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nDqr222AdvertisementPage { state: mediaState }", QSize(1280, 900)));
        QTRY_VERIFY(find(QStringLiteral("statusBanner")));
        QVERIFY(find(QStringLiteral("guideCard")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
        // The page is closed here and not left to cleanup(), which runs after this function has
        // returned and its state, driver and display are already destroyed.
        resetScreens();
    }
};

QTEST_MAIN(TestCustomerDisplayPagesQml)
#include "tst_customer_display_pages_qml.moc"
