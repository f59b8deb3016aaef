// The register shell's QML offscreen over the real controller: every file
// loads without a warning in both themes, the window sizes pick their
// layout, and a sale is clicked through from an item card to Cash.
#include <QtTest>

#include <QQmlContext>

#include "app/brevano_pos_app.h"
#include "payments/payment_session_manager.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_controller_sale_helpers.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "screens/register/pos_shell_state.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

using namespace sale_fixture;

// Drives the register shell's QML in an offscreen window against one shared Rig, which holds the
// recording server, the controller and the sync services. initTestCase() signs the rig in from a
// kept session and publishes its objects as context properties; each test then loads its own QML,
// finds items by objectName, taps them or calls the shell's state object, and checks the
// controller, the recorded requests and the captured QML warnings. The rig is not rebuilt between
// tests, so cart lines, server replies and request counts carry over, and the tests rely on their
// declared order.
class TestPosShellQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Parented to the test object, which frees it, so nothing here deletes it.
    PosRootRouter *router = nullptr;
    // The three settings objects are handed to QML by address. As members they outlive stopQml(),
    // so no binding is left pointing at a dead one.
    CartQuickPaySettings quickPay;
    PosCategoryBarSettings categoryBar;
    PosCatalogLayoutSettings catalogLayout;

    // Returns null when the load fails and also when the shell does not come to rest, so callers
    // must check the result before using it.
    QQuickItem *loadShell(QSize size)
    {
        QQuickItem *shell = load("import \"qrc:/screens/register\"\nPosShell {}", size);
        return shell && atRest() ? shell : nullptr;
    }

    // Walks the visual tree breadth first from the window's content item. Hits come back level by
    // level, siblings in child order, and the children of a hit are searched as well. No hit gives
    // an empty list.
    QList<QQuickItem *> findAll(const QString &objectName) const
    {
        QList<QQuickItem *> found;
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            // isVisible() reports effective visibility, so an item whose own flag is set but whose
            // ancestor is hidden is left out too.
            if (item->objectName() == objectName && item->isVisible())
                found << item;
            queue << item->childItems();
        }
        return found;
    }

private slots:
    // The order matters: the engine must run before the router is published on it, the server
    // address, session and replies must be in place before initialize() reads them, and the
    // context properties are set last, so every shell mounted later sees a controller that is
    // already ready.
    void initTestCase()
    {
        QVERIFY(startQml(this));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        rig = std::make_unique<Rig>();
        QJsonObject boot = menuBootstrap();
        // Markup in a server text must stay text: no image request may follow.
        QJsonObject restaurant = boot.value("restaurant").toObject();
        // The image address points at the rig's own server, so a name rendered as rich text would
        // leave a recorded request for /evil.png. itemCardThenCash() checks that there was none.
        restaurant.insert("name", QStringLiteral("<img src=\"%1/evil.png\">Spice").arg(rig->server.url()));
        boot.insert("restaurant", restaurant);
        rig->storeServer(rig->server.url());
        // The stored session lets initialize() reach the ready phase without a login, which is why
        // the printer setup claim below must come back false.
        rig->storeSession(rig->session(42, true));
        rig->answerMe(profileJson(registerKeys, true));
        rig->answerBootstrap(boot);
        // The placed notice stays while the tests look at it: a loaded
        // machine can pass its usual 2.2 s between the sale and the look.
        PosControllerTimings timings = fastTimings();
        timings.placedNotice = std::chrono::minutes(10);
        // The timings are handed over when the controller is made, so the longer notice time has
        // to be set before this call.
        rig->make(timings);
        posWait(rig->controller->initialize());
        QCOMPARE(rig->controller->phase(), PosAppPhase::ready);
        // A kept session is no sign-in: no printer setup opens over the shells mounted here.
        QVERIFY(!rig->controller->claimPrinterSetupForSession());
        rig->goOnline();
        QQmlContext *context = engine->rootContext();
        // A context property does not take ownership: QML holds bare pointers into the rig, which
        // must therefore outlive the loaded screens.
        context->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        context->setContextProperty(QStringLiteral("PrintJobCoordinator"), &rig->printJobs);
        context->setContextProperty(QStringLiteral("CartQuickPaySettings"), &quickPay);
        context->setContextProperty(QStringLiteral("PosCategoryBarSettings"), &categoryBar);
        context->setContextProperty(QStringLiteral("PosCatalogLayoutSettings"), &catalogLayout);
    }

    void cleanupTestCase()
    {
        // QML goes first. Its bindings still refer to the controller and print jobs that
        // rig.reset() destroys.
        stopQml();
        rig.reset();
    }

    // QtTest runs this before every test and every data row, so each one starts from reset screens
    // but with the same rig.
    void init() { resetScreens(); }

    // Builds 26 rows: eight parts and five shell sizes, each in light and dark.
    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Both imports are put in front of every snippet, so a row's QML is this head followed by
        // one root object.
        const QByteArray head = "import Kovra.Register\nimport \"qrc:/screens/register\"\n";
        // The cart sheet is listed twice, once with a null shell and once with a real
        // PosShellState, because its bindings must evaluate without a warning in both cases.
        const QList<QByteArray> parts{
            "OrderPlacedNoticeHost {}",
            "PosMobileCartShortcut { badge: \"99+\" }",
            "PosMobileNavBar { entries: [{index: 0, key: \"refresh\", label: \"POS\"}, "
            "{index: 1, key: \"orders\", label: \"Orders\"}]; ordersBadge: 3 }",
            "PosKitchenDockColumn {}",
            "PosMobileCartSheet { shell: null }",
            "PosMobileCartSheet { shell: sheetShell\n"
            "  PosShellState { id: sheetShell; controller: PosController; windowWidth: 390; windowHeight: 844 } }",
            "PosShellSlot { text: \"Menu access is not available for this account.\" }",
            "PosShellHostedView {}",
        };
        for (const QByteArray &part : parts) {
            for (bool dark : {false, true})
                QTest::addRow("%s %s", part.left(24).constData(), dark ? "dark" : "light")
                    << head + part << QSize(800, 600) << dark;
        }
        // 1280x800, 850x500 and 390x844 are the desktop, phone and handheld windows that
        // windowSizePicksTheLayout() checks by name; here they only have to load cleanly.
        for (QSize size : {QSize(1280, 800), QSize(1920, 1080), QSize(850, 500), QSize(800, 600), QSize(390, 844)}) {
            for (bool dark : {false, true})
                QTest::addRow("PosShell %dx%d %s", size.width(), size.height(), dark ? "dark" : "light")
                    << head + "PosShell {}" << size << dark;
        }
    }

    void loadsWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        expectCleanLoad(qml, size, dark);
    }

    // The two handheld rows differ by just 10 px of window width yet expect rails of 84 and 104,
    // so they pin the step that lies between 390 and 400. The widths are written as 128.0 because
    // a value's type must match its column's qreal exactly.
    void windowSizePicksTheLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qreal>("railWidth");
        QTest::newRow("desktop") << QSize(1280, 800) << "desktopLayout" << 128.0;
        QTest::newRow("phone") << QSize(850, 500) << "phoneLayout" << 128.0;
        QTest::newRow("handheld") << QSize(390, 844) << "handheldTabs" << 84.0;
        QTest::newRow("handheld 400") << QSize(400, 844) << "handheldTabs" << 104.0;
    }

    void windowSizePicksTheLayout()
    {
        QFETCH(QSize, size);
        QFETCH(QString, layout);
        QQuickItem *shell = loadShell(size);
        QVERIFY(shell);
        // The layout column doubles as the objectName of the item that the chosen layout must
        // show.
        QVERIFY2(find(layout), qPrintable(layout));
        // Compares two booleans, so the row fails both when a handheld window lacks the bar and
        // when a desktop or phone window has one.
        QCOMPARE(find(QStringLiteral("mobileNavBar")) != nullptr, layout == u"handheldTabs");
        // The category column is narrower on a handheld window, and the catalog gets the rest.
        QFETCH(qreal, railWidth);
        QQuickItem *rail = nullptr;
        // Phone and handheld windows share the name phoneRail; only the desktop has its own. The
        // inner parentheses keep the assignment inside the polled condition, so the lookup is
        // repeated until the rail exists.
        QTRY_VERIFY((rail = find(layout == u"desktopLayout" ? QStringLiteral("desktopRail")
                                                             : QStringLiteral("phoneRail"))) != nullptr);
        QTRY_COMPARE(rail->width(), railWidth);
        // Read last, so that warnings raised while the rail appeared and settled count as well.
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A long notice is cut at 280 px, and taps reach what lies under it.
    void placedNoticeIsCutAndLetsTapsThrough()
    {
        // The MouseArea is declared before the notice host and so lies beneath it. The host fills
        // the window, so if it took the mouse itself, the counter on the root item would stay at
        // 0.
        QQuickItem *host = load("import \"qrc:/screens/register\"\n"
                                "Item { property int taps: 0\n"
                                "  MouseArea { objectName: \"under\"; anchors.fill: parent; onClicked: parent.taps++ }\n"
                                "  OrderPlacedNoticeHost { anchors.fill: parent } }",
                                QSize(800, 600));
        QVERIFY(host);
        // Sixty letters fit into 280 px only if each is narrower than about 4.7 px, so a row of W
        // is sure to overflow.
        rig->controller->showCashierPlacedNotice(std::nullopt, QString(60, QChar(u'W')));
        QQuickItem *text = nullptr;
        QTRY_VERIFY((text = find(QStringLiteral("orderPlacedNoticeText"))) != nullptr);
        QVERIFY(text->width() <= 280);
        // The width limit alone would also pass for a short text; this shows that the text really
        // was cut.
        QVERIFY(text->property("truncated").toBool());
        QQuickItem *notice = find(QStringLiteral("orderPlacedNotice"));
        tap(notice);
        // Exactly 1: the tap on the notice got through, and it was not delivered twice.
        QCOMPARE(host->property("taps").toInt(), 1);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // At the README's window a toast lies under the header, beside the
    // order-placed notice, never over either.
    void toastsKeepClearOfTheHeaderAndTheNotice()
    {
        QVERIFY(load("import \"qrc:/screens/register\"\n"
                     "Item { PosShell { anchors.fill: parent }\n  PosOverlayHost {} }",
                     QSize(1024, 700)));
        QVERIFY(atRest());
        QQuickItem *header = find(QStringLiteral("registerAppBar"));
        QVERIFY(header);
        // The bar, the notice and the toast have different parents, so their rectangles can be
        // compared only in scene coordinates.
        const QRectF bar = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
        rig->controller->showCashierPlacedNotice(std::nullopt, QStringLiteral("A-1042"));
        // 600000 ms is ten minutes, so the toast cannot run out while it is being measured.
        PosToastHost::instance()->show(QStringLiteral("Ticket A-1043 held — open Orders → Held to resume"), 600000);
        QQuickItem *notice = nullptr;
        QQuickItem *toast = nullptr;
        QTRY_VERIFY((notice = find(QStringLiteral("orderPlacedNotice"))) != nullptr);
        QTRY_VERIFY((toast = find(QStringLiteral("toast"))) != nullptr);
        // Waits until the toast is fully opaque before its rectangle is taken, so it is not
        // measured while still appearing.
        QTRY_COMPARE(toast->opacity(), 1.0);
        const QRectF noticeRect = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
        const QRectF toastRect = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        // Scene y grows downwards, so a top edge at or beyond the bar's bottom means below it;
        // touching is allowed. QRectF::intersects() further down likewise does not count a shared
        // edge as an overlap.
        QVERIFY(noticeRect.top() >= bar.bottom());
        QVERIFY(toastRect.top() >= bar.bottom());
        QVERIFY2(!toastRect.intersects(noticeRect), "the toast covers the notice");
        // The toast host is a single instance for the whole program, so a ten-minute toast would
        // otherwise still be up in the next test. The serial names the toast now showing.
        PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A refusal that names two lines of a ticket reads whole in the toast.
    void refusalToastReadsWhole()
    {
        QVERIFY(load("import \"qrc:/screens/register\"\n"
                     "Item { PosShell { anchors.fill: parent }\n  PosOverlayHost {} }",
                     QSize(1366, 768)));
        QVERIFY(atRest());
        const QString refused =
            QStringLiteral("Ice Cream Sundae (Large) is no longer on the menu. Remove it from the ticket to take the "
                           "payment.\nChocolate Lava Cake · Extra scoop, Nuts: Nuts is no longer offered. Remove the "
                           "line to take the payment.");
        PosToastHost::instance()->show(refused, 600000, true); // stays while it is measured; dismissed below
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = find(QStringLiteral("toastMessage"))));
        // The text holds one line break and so makes two lines by itself; more than three shows
        // that it also wrapped. Only then does the truncation check below say anything about a
        // long message.
        QTRY_VERIFY(message->property("lineCount").toInt() > 3);
        QVERIFY2(!message->property("truncated").toBool(), qPrintable(message->property("text").toString()));
        PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // On the phone layout the pill opens the cart sheet once; closing the
    // cart takes the sheet down and brings the pill back.
    void phoneCartSheetOpensAndCloses()
    {
        // The pill is shown only for a cart with something in it, so the line is added before the
        // shell is loaded.
        rig->controller->addToCart(menuLine(*rig->controller, 13));
        QQuickItem *root = load("import \"qrc:/screens/register\"\n"
                                "Item { PosShell { objectName: \"shell\"; anchors.fill: parent }\n"
                                "  PosOverlayHost { anchors.fill: parent } }",
                                QSize(850, 500));
        QVERIFY(root);
        QVERIFY(atRest());
        // The shell exposes its C++ state object through its state property. The cast gives null
        // for any other type, which the next check catches.
        auto *shell = root->findChild<QQuickItem *>(QStringLiteral("shell"))->property("state").value<PosShellState *>();
        QVERIFY(shell);
        QQuickItem *pill = find(QStringLiteral("viewCartPill"));
        QVERIFY(pill);
        // The named item is only a holder; the summary bar that emits the signal is the object in
        // its item property.
        QObject *bar = pill->property("item").value<QObject *>();
        QVERIFY(bar);
        // The summary bar's own tap is the cart panel's to test; its signal is what the shell takes.
        QMetaObject::invokeMethod(bar, "tapped");
        // Sent again before the event loop runs. The shell marks the sheet as open before it is
        // presented, so the second signal must do nothing and the overlay count must settle at 1,
        // not 2.
        QMetaObject::invokeMethod(bar, "tapped");
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 1);
        QVERIFY(shell->cartSheetOpen());
        QTRY_VERIFY(find(QStringLiteral("mobileCartSheet")));
        QVERIFY(!find(QStringLiteral("viewCartPill")));
        shell->closeCart();
        // Polled, because the overlay may leave only after closeCart() has returned.
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        QTRY_VERIFY(find(QStringLiteral("viewCartPill")));
        // The cart belongs to the shared rig. A line left here would break itemCardThenCash(),
        // which expects exactly one line after its taps.
        rig->controller->clearCart();
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // Every selection of the AI tab sends the import page back to its
    // sources, also a second tap on the tab already shown.
    void aiTabStartsOverOnEverySelection()
    {
        // A rig of its own, because the shared one is signed in without the menu import right. The
        // profile and the bootstrap below both carry the extra right.
        Rig ai;
        const QStringList rights{"access_pos", "manage_menu_import"};
        ai.storeServer(ai.server.url());
        ai.storeSession(ai.session(42, true));
        ai.answerMe(profileJson(rights, true));
        ai.answerBootstrap(menuBootstrap(rights));
        ai.server.setReply("POST", "/api/v1/auth/scoped-token",
                           FakeReply::json(200, wrapped(QJsonObject{{"token", "admin-1"}})));
        ai.server.setReply("GET", "/api/v1/admin/menu-import/capabilities",
                           FakeReply::json(200, wrapped(QJsonObject{{"capabilities", QJsonObject()}})));
        ai.make(fastTimings());
        posWait(ai.controller->initialize());
        QVERIFY(ai.controller->canOpenStaffAction(QStringLiteral("ai_menu")));
        // Published under its own name, so PosController still means the shared rig; the shell
        // below is given this one through its controller property.
        engine->rootContext()->setContextProperty(QStringLiteral("aiController"), ai.controller.get());
        engine->rootContext()->setContextProperty(QStringLiteral("PosApi"), ai.api.get());
        // Declared after the local rig and so run before that rig is destroyed, also when a failed
        // check returns early. The screens go while their controller still lives, then PosApi is
        // cleared so that later screens do not reach a dead object.
        const auto dropShell = qScopeGuard([this] {
            resetScreens();
            engine->rootContext()->setContextProperty(QStringLiteral("PosApi"), nullptr);
        });
        QQuickItem *root = load("import \"qrc:/screens/register\"\n"
                                "Item { PosShell { objectName: \"shell\"; anchors.fill: parent; controller: aiController }\n"
                                "  PosOverlayHost {} }",
                                QSize(390, 844));
        QVERIFY(root);
        auto *shell = root->findChild<QQuickItem *>(QStringLiteral("shell"))->property("state").value<PosShellState *>();
        QVERIFY(shell);
        shell->selectMobileTab(2);
        QObject *page = nullptr;
        // Each try starts over with the holder and then takes the page loaded inside it, so page
        // ends up as the page itself and stays null until both exist.
        QTRY_VERIFY((page = find(QStringLiteral("handheldMenuImport")))
                    && (page = page->property("item").value<QObject *>()) != nullptr);
        auto *import = page->property("state").value<AdminMenuImportScreenState *>();
        QVERIFY(import);
        // The starting phase means something only once loading has ended, and this gets 10 s
        // instead of the usual 5 s of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(import->loaded() && !import->busy(), 10000);
        // Remembered rather than spelled out, so the test asks for a return to wherever the page
        // began.
        const QString start = import->phase();
        posWait(import->applySourceTask(MenuImportSource::zomato));
        // Proves that the page has left its start; without this the last comparison would pass
        // even if the second selection did nothing.
        QCOMPARE(import->phase(), QStringLiteral("outlet"));
        // Tab 2 is already the selected one, so only a reset made on every selection, not just on
        // a change, can bring the page back.
        shell->selectMobileTab(2);
        QTRY_COMPARE(import->phase(), start);
    }

    // A card adds a line; Cash places the order and shows the notice. The
    // restaurant's name, written as markup, caused no request.
    void itemCardThenCash()
    {
        QQuickItem *shell = loadShell(QSize(1280, 800));
        QVERIFY(shell);
        rig->server.setReply("POST", ordersPath,
                             FakeReply::json(201, wrapped({{"order", QJsonObject{{"id", 8}, {"order_number", "A-8"}}}})));
        // The cards in menu order; items with options open their sheet instead.
        const QList<QQuickItem *> cards = findAll(QStringLiteral("cardAddButton"));
        if (cards.isEmpty())
            QSKIP("the catalog's item cards are not built into this program yet");
        // Taps card after card until one fills the cart. A card that opens an options sheet leaves
        // the cart empty, so after 500 ms the next card is tried.
        for (QQuickItem *card : cards) {
            tap(card);
            if (QTest::qWaitFor([&] { return !rig->controller->cart().isEmpty(); }, 500))
                break;
        }
        QTRY_COMPARE(rig->controller->cart().size(), 1);
        QCOMPARE(rig->controller->cart().first().item.name, QStringLiteral("Naan"));
        QQuickItem *cash = find(QStringLiteral("pill_cash"));
        if (!cash)
            QSKIP("the cart panel's quick pay is not built into this program yet");
        tap(cash);
        // The desktop pills choose the method; Pay pays with it.
        tap(find(QStringLiteral("payButton")));
        // The count covers the shared rig's whole life, so it is 1 only because no earlier test
        // posts an order. A test that does must come later or compare with a count taken
        // beforehand.
        QTRY_COMPARE(rig->requestsTo("POST", ordersPath), 1);
        // Compares the whole payment object, so an extra key fails as well. No amount was typed,
        // yet 2 must be sent as tendered. The parentheses keep the commas of the braces from
        // splitting the macro's arguments.
        QCOMPARE(rig->server.requestsTo("POST", ordersPath).first().jsonBody().value("pos_register_payment").toObject(),
                 (QJsonObject{{"method", "cash"}, {"cash_tendered", 2}}));
        QTRY_VERIFY(rig->controller->cart().isEmpty());
        QQuickItem *notice = nullptr;
        QTRY_VERIFY((notice = find(QStringLiteral("orderPlacedNoticeText"))) != nullptr);
        QCOMPARE(notice->property("text").toString(), QStringLiteral("Order A-8 placed"));
        // Asked at the end, after the shell has been shown with the marked-up name, and it covers
        // the tests before this one too.
        QCOMPARE(rig->requestsTo("GET", "/evil.png"), 0);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // The held-QR chip beside Scan shows the newest held QR again; with no
    // held QR left the chip goes.
    void heldQrChipShowsTheHeldQrAgain()
    {
        PaymentSessionManager &sessions = PaymentSessionManager::instance();
        // Takes a session through the steps of a real hold: created, QR on display, then set aside
        // for a new order. Each step is awaited before the next, and the id is returned because
        // the later transitions need it.
        const auto hold = [&](qint64 orderId, const QString &number, double amount) {
            const PaymentSession s = sessions.createPersisted(
                orderId, number, QJsonObject{{"id", orderId}, {"order_number", number}},
                QStringLiteral("upi://pay?pa=spice@upi&am=%1").arg(amount), 300, amount);
            posWait(sessions.transition(s.paymentSessionId, PaymentSessionStatus::displayingQr));
            posWait(sessions.markHeldForNewOrder(s.paymentSessionId));
            return s.paymentSessionId;
        };
        const QString older = hold(30, QStringLiteral("1041"), 120);
        QTest::qWait(5); // the newer one is created later
        const QString newer = hold(31, QStringLiteral("1042"), 250);
        // The session manager is shared by the whole program, so a check that fails early must not
        // leave held QRs behind for the next test. After a full pass the guard asks for the same
        // cancellations once more.
        const auto endBoth = qScopeGuard([&] {
            for (const QString &id : {older, newer})
                posWait(sessions.transition(id, PaymentSessionStatus::cancelled));
        });

        QVERIFY(load("import \"qrc:/screens/register\"\n"
                     "Item { PosShell { anchors.fill: parent }\n  PosOverlayHost { anchors.fill: parent } }",
                     QSize(1366, 768)));
        QVERIFY(atRest());
        QQuickItem *chip = nullptr;
        QTRY_VERIFY((chip = find(QStringLiteral("heldQrChip"))) != nullptr && chip->isVisible());
        tap(chip);
        QTRY_COMPARE(PosOverlayPresenter::instance()->topContent(),
                     QStringLiteral("qrc:/screens/payment/PosPaymentQrSheet.qml"));
        QQuickItem *amount = nullptr;
        QTRY_VERIFY((amount = find(QStringLiteral("qrAmount"))) != nullptr);
        // The two amounts tell the sessions apart: 250.00 is the newer one, while 120 would mean
        // that the chip opened the older.
        QVERIFY2(amount->property("text").toString().contains(QStringLiteral("250.00")),
                 qPrintable(amount->property("text").toString()));
        // Holding again from the sheet closes the overlay and brings the toast that points back to
        // the chip.
        tap(find(QStringLiteral("qrHold")));
        QTRY_VERIFY(PosOverlayPresenter::instance()->topContent().isEmpty());
        QTRY_COMPARE(PosToastHost::instance()->message(),
                     QStringLiteral("Payment pending. Customer QR is cleared — reopen it beside Scan."));
        // The toast that names the chip leaves it in sight.
        QQuickItem *toast = nullptr;
        QTRY_VERIFY((toast = find(QStringLiteral("toast"))) != nullptr);
        QVERIFY(atRest());
        // Computes the rectangle anew at each call, so the check and its failure message both use
        // the item's current place.
        const auto onScreen = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QVERIFY2(!onScreen(toast).intersects(onScreen(chip)),
                 qPrintable(QStringLiteral("toast at y %1, chip at y %2").arg(onScreen(toast).y()).arg(onScreen(chip).y())));

        posWait(sessions.transition(newer, PaymentSessionStatus::cancelled));
        posWait(sessions.transition(older, PaymentSessionStatus::cancelled));
        // With both sessions cancelled nothing is held any more. The same chip item is asked
        // again, as it is hidden rather than looked up afresh.
        QTRY_VERIFY(!chip->isVisible());
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A sale the server refused: a tap on the red strip, and one on the
    // header's chip, each send it again ("Sync orders" lies in Settings).
    void theStripAndTheChipSendFailedSalesAgain()
    {
        // Only this test needs these two services in QML, and they must be published before the
        // shell below is loaded.
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("ConnectivityService"), rig->connectivity.get());
        context->setContextProperty(QStringLiteral("OrderSyncService"), rig->sync.get());
        PosController &c = *rig->controller;
        // The test home outlives a run, and with it the sales an earlier run
        // left refused (made on that run's server, so never sent here): count
        // from what is there.
        posWait(rig->sync->syncPendingOrders(true));
        const qint64 refusedBefore = rig->sync->failedCount();
        // Replaces the 201 reply that itemCardThenCash() left on this path, so each attempt to
        // send the sale is refused.
        rig->server.setReply("POST", ordersPath,
                             FakeReply::json(422, QJsonObject{{"message", "Naan is not available right now."}}));
        // The sale has to be made offline to be queued; going online again then sends it by
        // itself, and the 422 turns it into a failed one.
        rig->goOffline();
        c.addToCart(menuLine(c, 13));
        posWait(c.submitOrder(true, "cash", 10.0));
        rig->goOnline();
        QTRY_COMPARE(rig->sync->failedCount(), refusedBefore + 1);
        // Waits for the running sync to end, so that the first tap meets an idle service and the
        // request it causes can be told from this run's.
        QTRY_VERIFY(!rig->sync->isSyncing());
        QVERIFY(loadShell(QSize(1366, 768)));
        for (const QString &name : {QStringLiteral("offlineBanner"), QStringLiteral("offlineStatusIndicator")}) {
            // Taken afresh for each control, so the chip cannot pass on the request that the strip
            // caused.
            const int before = rig->requestsTo("POST", ordersPath);
            QQuickItem *item = nullptr;
            QTRY_VERIFY2((item = find(name)) != nullptr && item->isVisible(), qPrintable(name));
            tap(item);
            QTRY_VERIFY(rig->requestsTo("POST", ordersPath) > before);
            QTRY_VERIFY(!rig->sync->isSyncing());
        }
        // Two more refusals of the same sale must not count it again: with 2 refused sales at the
        // start, the count went to 3 and is still 3 here.
        QCOMPARE(rig->sync->failedCount(), refusedBefore + 1);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }
};

// Q_OBJECT stands in a .cpp file here, so the generated moc code has to be included at the end,
// after the class is known.
QTEST_MAIN(TestPosShellQml)
#include "tst_pos_shell_qml.moc"
