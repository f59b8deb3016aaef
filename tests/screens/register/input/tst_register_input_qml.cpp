// The register's key bindings, the screen-wide clear-ticket handler and the
// keyboard-wedge scanner, driven by real key events through the
// application's event filter on the offscreen shell.
#include <QtTest>

#include <QQmlContext>

#include "app/brevano_pos_app.h"
#include "app/pos_display_mode.h"
#include "demo_server/demo_branch.h"
#include "screens/mode_picker_state.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "../pos_shell_fixture.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/cart/modifier_sheet.h"
#include "screens/payment/cash_register_sheet.h"
#include "screens/payment/sheet_await.h"
#include "screens/printer_setup/printer_setup_screen.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/input/pos_keyboard_handlers.h"
#include "screens/register/input/pos_money_scan_guard.h"
#include "screens/register/input/pos_register_input_state.h"
#include "screens/register/input/scan_dialogs.h"
#include "screens/shift/shift_dialogs.h"
#include "services/scanner_connection_service.h"
#include "screens/register/input/pos_voice_search_state.h"
#include "screens/register/catalog/pos_catalog_grid_model.h"
#include "services/speech/pos_speech.h"
#include "services/speech/speech_audio.h"
#include "support/spoken_audio.h"
#include "services/pos_preference_values.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"

using namespace shell_fixture;

namespace {

QStringList qmlWarnings()
{
    QStringList found = capturedQmlWarnings();
    // The demo menu's one missing photo is answered 404 on purpose.
    found.removeIf([](const QString &warning) { return warning.contains(QStringLiteral("missing-salmon.svg")); });
    return found;
}

QJsonObject scanMenu(bool blocked)
{
    QJsonObject boot = sale_fixture::menuBootstrap();
    QJsonArray categories = boot.value("categories").toArray();
    QJsonObject mains = categories.at(0).toObject();
    QJsonArray items = mains.value("menu_items").toArray();
    QJsonObject naan = items.at(2).toObject();
    naan.insert("barcode", "4006381333931");
    items.replace(2, naan);
    mains.insert("menu_items", items);
    categories.replace(0, mains);
    boot.insert("categories", categories);
    if (blocked)
        boot.insert("pos_blocked", true);
    return boot;
}

} // namespace

class TestRegisterInputQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    PosRootRouter *router = nullptr;
    CartQuickPaySettings quickPay;
    PosCategoryBarSettings categoryBar;
    PosCatalogLayoutSettings catalogLayout;
    std::unique_ptr<Rig> rig;
    std::shared_ptr<Neighbours> n;
    ToastRecorder *toasts = nullptr;
    QQuickItem *shell = nullptr;
    PosShellState *shellState = nullptr;
    PosRegisterInputState *input = nullptr;
    qint64 scanClock = 0;
    QList<PosConfirmRequest> confirms;
    bool confirmAnswer = false;
    std::shared_ptr<PosSheetAnswer> confirmGate; // when set, a question waits for it

    PosController &c() { return *rig->controller; }

    // The menu column (the view that offers clearSearch), not the rail.
    QObject *catalogView() const
    {
        for (PosCatalogState *catalog : shell->findChildren<PosCatalogState *>()) {
            if (catalog->parent()->metaObject()->indexOfMethod("clearSearch()") >= 0)
                return catalog->parent();
        }
        return nullptr;
    }

    // The shell with its input; until the shell hosts the input itself the
    // test puts it around the shell the same way.
    void loadShell(bool blocked = false, bool pin = true)
    {
        rig = std::make_unique<Rig>();
        rig->storeServer(rig->server.url());
        rig->storeSession(rig->session(42, pin));
        rig->answerMe(profileJson(sale_fixture::registerKeys, pin));
        rig->answerBootstrap(scanMenu(blocked));
        rig->make(sale_fixture::saleTimings());
        posWait(rig->controller->initialize());
        QCOMPARE(c().phase(), PosAppPhase::ready);
        loadShellQml();
    }

    bool hostsInput = false;

    void loadShellQml()
    {
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        engine->rootContext()->setContextProperty(QStringLiteral("PrintJobCoordinator"), &rig->printJobs);

        shell = load("import \"qrc:/screens/register\"\nPosShell {}", QSize(1280, 800));
        QVERIFY(shell);
        hostsInput = shell->findChild<QObject *>(QStringLiteral("registerInput")) != nullptr;
        if (!hostsInput) {
            made.removeAll(shell);
            delete shell;
            shell = load("import \"qrc:/screens/register\"\nimport \"qrc:/screens/register/input\"\n"
                         "PosShell { id: s; Keys.onPressed: (event) => registerInput.handleKey(event)\n"
                         "  Component.onCompleted: s.forceActiveFocus()\n"
                         "  PosRegisterInput { id: registerInput; shell: s.state; searchRoot: s } }",
                         QSize(1280, 800));
            QVERIFY(shell);
        }
        QVERIFY(atRest());
        shellState = qobject_cast<PosShellState *>(shell->property("state").value<QObject *>());
        QVERIFY(shellState);
        n = std::make_shared<Neighbours>();
        shellState->setNeighbours(recordingNeighbours(n, &rig->printJobs));
        QObject *inputItem = shell->findChild<QObject *>(QStringLiteral("registerInput"));
        QVERIFY(inputItem);
        input = qobject_cast<PosRegisterInputState *>(inputItem->property("state").value<QObject *>());
        QVERIFY(input);
        // Keys come at a scanner's pace unless a test pauses between them:
        // a loaded machine must not turn a test's scan into typing.
        scanClock = 0;
        input->setScanClock([this] { return scanClock += 2; });
        input->confirm = [this](PosConfirmRequest request) -> QCoro::Task<bool> {
            confirms << request;
            if (confirmGate) {
                const std::shared_ptr<PosSheetAnswer> gate = confirmGate;
                co_await qCoro(gate.get(), &PosSheetAnswer::arrived);
            }
            co_return confirmAnswer;
        };
        shell->forceActiveFocus();
        QTRY_VERIFY(shell->hasActiveFocus());
    }

    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        QTest::keyClick(window, Qt::Key(k), mods);
        Q_UNUSED(text);
        QCoreApplication::processEvents();
    }

    // A keyboard-wedge scanner: one key per character, a few ms apart.
    void typeFast(const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClick(window, ch.toLatin1(), Qt::NoModifier, 2);
    }

    void addNaan() { c().addToCart(sale_fixture::menuLine(c(), 13)); }

    // A known code with Enter, then a word left to the pause: neither is looked up.
    void expectNoScan()
    {
        const int quantity = c().cart().first().quantity;
        toasts->toasts.clear();
        typeFast(QStringLiteral("4006381333931"));
        key(Qt::Key_Return);
        typeFast(QStringLiteral("Deluxe"));
        QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 200); // nothing may come of the flush: only time passes
        QCOMPARE(c().cart().first().quantity, quantity);
        QVERIFY2(toasts->messages().isEmpty(), qPrintable(toasts->messages().join('\n')));
    }

    // Characters a pace (ms) apart, the first a pause after what came before,
    // then the terminator (a key, or none) at the same pace.
    void typeAtPace(const QString &text, int pace, int terminator)
    {
        qint64 gap = 1000;
        for (const QChar ch : text) {
            stampedKey(QTest::asciiToKey(ch.toLatin1()), QString(ch), gap);
            gap = pace;
            if (pace > 10)
                QTest::qWait(pace);
        }
        if (terminator == Qt::Key_Return)
            stampedKey(Qt::Key_Return, QStringLiteral("\r"), pace);
        else if (terminator == Qt::Key_Tab)
            stampedKey(Qt::Key_Tab, QStringLiteral("\t"), pace);
    }
    void typeAtPace(const QString &text, int pace, bool enter = false)
    {
        typeAtPace(text, pace, enter ? int(Qt::Key_Return) : 0);
    }

    // Under a money dialog a code with Enter, a code from a scanner that sends
    // no Enter, and a short code with Enter are refused with a note each;
    // nothing reaches the ticket.
    void expectScanRefused()
    {
        const int quantity = c().cart().first().quantity;
        toasts->toasts.clear();
        typeAtPace(QStringLiteral("4006381333931"), 2, true);
        typeAtPace(QStringLiteral("4006381333931"), 2);
        typeAtPace(QStringLiteral("125"), 2, true);
        QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 200); // nothing may come of the flush: only time passes
        QCOMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().quantity, quantity);
        const QString note = QStringLiteral("Scanning is paused while this dialog is open. Close it, then scan again.");
        QCOMPARE(toasts->messages(), (QStringList{note, note, note}));
    }

    // A known code typed fast with Enter adds its item once more.
    void expectScan()
    {
        const int quantity = c().cart().first().quantity;
        typeFast(QStringLiteral("4006381333931"));
        key(Qt::Key_Return);
        QTRY_COMPARE(c().cart().first().quantity, quantity + 1);
    }

    void closeOverlays()
    {
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        while (overlays->count() > 0) {
            const int shown = overlays->count();
            overlays->dismiss(overlays->data(overlays->index(0), PosOverlayPresenter::SurfaceIdRole).toInt());
            QTRY_VERIFY(overlays->count() < shown);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("CartQuickPaySettings"), &quickPay);
        context->setContextProperty(QStringLiteral("PosCategoryBarSettings"), &categoryBar);
        context->setContextProperty(QStringLiteral("PosCatalogLayoutSettings"), &catalogLayout);
        toasts = new ToastRecorder;
    }

    void cleanupTestCase()
    {
        delete toasts;
        stopQml();
    }

    void init()
    {
        resetScreens();
        confirms.clear();
        confirmAnswer = false;
        confirmGate.reset();
        toasts->toasts.clear();
    }

    void cleanup()
    {
        qDeleteAll(made);
        made.clear();
        shell = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), nullptr);
        engine->rootContext()->setContextProperty(QStringLiteral("PrintJobCoordinator"), nullptr);
        rig.reset();
        QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
    }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<bool>("dark");
        const QByteArray head = "import \"qrc:/screens/register/input\"\n";
        const QList<QByteArray> parts{
            "PosRegisterInput {}",
            "PosVoiceSearchButton {}",
            "PosListeningBars { barHeight: 36; width: 52; height: 40 }",
            "PosListeningStatus { width: 420; transcript: \"<b>masala</b> dosa\" }",
            "PosListeningStatus { width: 300 }",
            "PosReceiptAlreadyPrintedDialog { width: 600; height: 400; message: \"This receipt (<i>ORD-1</i>)\" }",
            "PosScanToPrintDialog { width: 600; height: 400 }",
        };
        for (const QByteArray &part : parts) {
            for (bool dark : {false, true})
                QTest::addRow("%s %s", part.left(28).constData(), dark ? "dark" : "light") << head + part << dark;
        }
    }
    void loadsWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(bool, dark);
        expectCleanLoad(qml, QSize(800, 600), dark);
    }

    void payAndParkFollowTheCart()
    {
        loadShell();
        rig->server.serveIdempotentOrders(sale_fixture::ordersPath);
        key(Qt::Key_F3);
        key(Qt::Key_Return, Qt::ShiftModifier);
        key(Qt::Key_F2);
        QTest::qWait(50); // nothing may happen: only time passes
        QCOMPARE(rig->server.createdOrderCount(), 0);
        QCOMPARE(rig->requestsTo("POST", sale_fixture::parkPath), 0);

        addNaan();
        // Keypad Enter with Shift is not Enter.
        QTest::keyClick(window, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        QTest::qWait(50); // nothing may happen: only time passes
        QCOMPARE(rig->server.createdOrderCount(), 0);
        // F3 pays with the selected method at once; a second F3 while it submits does nothing.
        key(Qt::Key_F3);
        key(Qt::Key_F3);
        QTRY_VERIFY(c().cart().isEmpty());
        QTest::qWait(50); // nothing may happen: only time passes
        QCOMPARE(rig->server.createdOrderCount(), 1);
        const QJsonObject payment = rig->server.requestsTo("POST", sale_fixture::ordersPath)
                                        .last()
                                        .jsonBody()
                                        .value("pos_register_payment")
                                        .toObject();
        QCOMPARE(payment.value("method").toString(), QStringLiteral("cash"));
    }

    // More picked on the cart, a Pay later ticket placed: F3 on the next
    // ticket opens the sheet as Pay does, and books nothing by itself.
    void payKeyDoesWhatPayDoes()
    {
        loadShell();
        rig->server.serveIdempotentOrders(sale_fixture::ordersPath);
        addNaan();
        QQuickItem *more = nullptr;
        QTRY_VERIFY((more = find(QStringLiteral("pill_more"))) != nullptr);
        tap(more);
        n->collect = [](CollectPaymentCartRequest) -> QCoro::Task<CollectPaymentResult> {
            co_return CollectPaymentResult(PaymentSubmission::make("pay_later"));
        };
        shell->forceActiveFocus();
        key(Qt::Key_F3);
        QTRY_VERIFY(c().cart().isEmpty());
        QCOMPARE(n->collects.size(), 1);
        QTRY_COMPARE(rig->server.createdOrderCount(), 1);

        n->collect = {}; // the sheet is closed
        addNaan();
        shell->forceActiveFocus();
        key(Qt::Key_F3);
        QTRY_COMPARE(n->collects.size(), 2);
        QTest::qWait(50); // nothing may be booked: only time passes
        QCOMPARE(rig->server.createdOrderCount(), 1);
        QCOMPARE(c().cart().size(), 1);
        QCOMPARE(c().selectedPaymentMethod(), QStringLiteral("more"));
    }

    void heldTicketsAndLock()
    {
        loadShell();
        key(Qt::Key_F4);
        key(Qt::Key_F5);
        QTRY_COMPARE(n->opened, (QStringList{"orders held all today", "orders held all today"}));
        // Shift+Ctrl+L is no binding.
        key(Qt::Key_L, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(c().phase(), PosAppPhase::ready);
        key(Qt::Key_F6);
        QCOMPARE(c().phase(), PosAppPhase::locked);
        // Locked: no binding, no clear question, no scanner.
        addNaan();
        key(Qt::Key_Delete, Qt::ShiftModifier);
        typeFast(QStringLiteral("4006381333931"));
        key(Qt::Key_Return);
        QTest::qWait(30); // nothing may happen: only time passes
        QVERIFY(confirms.isEmpty());
        QCOMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().quantity, 1);
    }

    void keysComeBackWhenNothingElseHoldsThem()
    {
        loadShell();
        // The keyboard-dismiss guard parks the focus after a tap beside a
        // field; the register takes it back and F4 works again.
        QQuickItem *sink = load("Item { objectName: \"keyboardDismissSink\" }", QSize(1280, 800));
        QVERIFY(sink);
        sink->forceActiveFocus();
        QTRY_VERIFY(shell->hasActiveFocus());
        key(Qt::Key_F4);
        QTRY_COMPARE(n->opened, (QStringList{"orders held all today"}));
    }

    void lockKeysNeedAPin_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("mods");
        QTest::newRow("F6") << int(Qt::Key_F6) << 0;
        QTest::newRow("Ctrl+L") << int(Qt::Key_L) << int(Qt::ControlModifier);
        QTest::newRow("Meta+L") << int(Qt::Key_L) << int(Qt::MetaModifier);
    }
    void lockKeysNeedAPin()
    {
        QFETCH(int, k);
        QFETCH(int, mods);
        loadShell(false, false);
        key(k, Qt::KeyboardModifiers(mods));
        QCOMPARE(c().phase(), PosAppPhase::ready);
        cleanup();
        loadShell();
        key(k, Qt::KeyboardModifiers(mods));
        QCOMPARE(c().phase(), PosAppPhase::locked);
    }

    void clearTicketQuestion()
    {
        loadShell();
        // Nothing to clear: no question.
        key(Qt::Key_Delete, Qt::ShiftModifier);
        QTest::qWait(20); // nothing may happen: only time passes
        QVERIFY(confirms.isEmpty());

        addNaan();
        c().setTableId(5, QStringLiteral("T5"));
        key(Qt::Key_Backspace, Qt::ShiftModifier);
        QTRY_COMPARE(confirms.size(), 1);
        QCOMPARE(confirms.first().title, QStringLiteral("Clear ticket?"));
        QCOMPARE(confirms.first().message,
                 QStringLiteral("Remove all items and reset customer, table, notes, and discount."));
        QCOMPARE(confirms.first().confirmLabel.value_or(QString()), QStringLiteral("Clear"));
        QVERIFY(confirms.first().destructive);
        QTest::qWait(20); // nothing may happen: only time passes
        QCOMPARE(c().cart().size(), 1); // cancelled: all kept
        QCOMPARE(c().tableId().value_or(0), 5);

        // Ctrl+Shift+Delete is no binding, but the screen-wide handler asks.
        confirmAnswer = true;
        key(Qt::Key_Delete, Qt::ShiftModifier | Qt::ControlModifier);
        QTRY_VERIFY(c().cart().isEmpty());
        QCOMPARE(confirms.size(), 2);
        QVERIFY(!c().tableId());
    }

    void oneQuestionPerKeyPress()
    {
        loadShell();
        addNaan();
        confirmGate = std::make_shared<PosSheetAnswer>();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
        QCoreApplication::sendEvent(window, &down);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier, QString(), true);
            QCoreApplication::sendEvent(window, &repeat);
        }
        QTest::qWait(30); // nothing may happen: only time passes
        QCOMPARE(confirms.size(), 1);
        emit confirmGate->arrived();
        QTest::qWait(20); // the first question ends; nothing may ask again meanwhile
        // Asked again only by a new key press.
        confirmGate.reset();
        key(Qt::Key_Delete, Qt::ShiftModifier);
        QTRY_COMPARE(confirms.size(), 2);
    }

    // A dialog over the register keeps Shift+Backspace and the bindings,
    // and refuses a scan aloud with no field focused; a payment sheet keeps
    // every key for the cashier.
    void nothingOverTheRegister()
    {
        loadShell();
        addNaan();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        // On a slow start the shell may have opened one of its own already.
        const int before = overlays->count();
        overlays->showDialog(QUrl(QStringLiteral("qrc:/widgets/PosConfirmDialog.qml")),
                             QVariantMap{{"message", "Over the register"}});
        QTRY_COMPARE(overlays->count(), before + 1);
        QVERIFY(atRest());
        key(Qt::Key_Backspace, Qt::ShiftModifier);
        QTest::qWait(30); // nothing may happen: only time passes
        QVERIFY(confirms.isEmpty());
        QCOMPARE(c().cart().size(), 1);
        // The open surface keeps the focus: F3 does not pay.
        key(Qt::Key_F3);
        QTest::qWait(30); // nothing may happen: only time passes
        QCOMPARE(c().cart().size(), 1);
        expectScanRefused();
        closeOverlays();

        CashRegisterRequest request;
        request.amountDue = 5;
        CashRegisterSheet::show(request, {});
        QQuickItem *barrier = nullptr;
        QTRY_VERIFY((barrier = find(QStringLiteral("overlayBarrier"))) != nullptr);
        barrier->parentItem()->forceActiveFocus();
        QTRY_VERIFY(barrier->parentItem()->hasActiveFocus());
        expectScanRefused();
        closeOverlays();
    }

    // What holds no field on a surface over the register: a dialog (the
    // printer's, opened from the header or on a first start) keeps whatever
    // is typed there, a person's digits or a scan, from the ticket behind;
    // the scan flow's own dialogs and a side panel beside the register still
    // hand a scan to it.
    void scansUnderSurfaces_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("holder"); // the item given the focus
        QTest::addColumn<bool>("scans");
        QTest::newRow("printer setup") << "printer" << "printerSetupScreen" << false;
        QTest::newRow("item options") << "options" << "modifierPanel" << false;
        QTest::newRow("scan to print, its field left") << "scanToPrint" << "scanToPrintDialog" << true;
        QTest::newRow("already printed") << "alreadyPrinted" << "receiptAlreadyPrintedDialog" << true;
        QTest::newRow("side panel") << "panel" << "" << true;
    }
    void scansUnderSurfaces()
    {
        QFETCH(QString, surface);
        QFETCH(QString, holder);
        QFETCH(bool, scans);
        loadShell();
        addNaan();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        const int before = overlays->count();
        std::optional<QCoro::Task<void>> shown;
        std::optional<QCoro::Task<std::optional<QString>>> asked;
        if (surface == u"printer") {
            PrinterSetupContext context;
            context.controller = &c();
            context.windowWidth = 1280;
            shown.emplace(PrinterSetupScreen::open(context));
        } else if (surface == u"options") {
            ModifierSheet::show(&c(), sale_fixture::menuLine(c(), 12).item);
        } else if (surface == u"scanToPrint") {
            asked.emplace(showPosScanToPrintDialog());
        } else if (surface == u"alreadyPrinted") {
            shown.emplace(showReceiptAlreadyPrintedDialog(QStringLiteral("ORD-7")));
        } else {
            overlays->showSidePanel(QUrl(QStringLiteral("qrc:/widgets/PosConfirmDialog.qml")),
                                    QVariantMap{{"message", "Beside the register"}}, 380);
        }
        QTRY_COMPARE(overlays->count(), before + 1);
        QVERIFY(atRest());
        if (surface == u"alreadyPrinted") {
            // The cashier reads it: it shows them the way to another copy.
            const QString message = find(holder)->property("message").toString();
            QVERIFY2(message.contains(u"(ORD-7)") && message.contains(u"open Orders")
                         && !message.contains(u"ask the cashier"), qPrintable(message));
        }
        if (!holder.isEmpty()) {
            QQuickItem *item = nullptr;
            QTRY_VERIFY((item = find(holder)));
            item->forceActiveFocus();
            QTRY_VERIFY(item->hasActiveFocus());
        }
        QVERIFY(!PosKeyboardHandlers::textFieldFocused());
        if (scans) {
            expectScan();
        } else {
            // A scan there is told, never lost in silence nor added behind.
            expectScanRefused();
            // Digits a person types there, with Enter: no lookup, no "No menu item".
            toasts->toasts.clear();
            typeAtPace(QStringLiteral("50177"), 120, true);
            QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 200); // nothing may come of the flush: only time passes
            QCOMPARE(c().cart().size(), 1);
            QCOMPARE(c().cart().first().quantity, 1);
            QVERIFY2(toasts->messages().isEmpty(), qPrintable(toasts->messages().join('\n')));
        }
        closeOverlays();
        if (shown)
            posWait(std::move(*shown));
        if (asked)
            posWait(std::move(*asked));
    }

    // The field opens with "ORD-": what is typed or scanned after it, a bare
    // number or the whole code as printed, shows and answers that order's
    // code once.
    void scanToPrintFieldTakesTheCodeAsPrinted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("number") << "1002" << "ORD-1002";
        QTest::newRow("code as printed") << "ORD-1002" << "ORD-1002";
        QTest::newRow("code in lower case") << "ord-1003" << "ord-1003";
        QTest::newRow("link") << "https://kovra.test/order/1004" << "https://kovra.test/order/1004";
        QTest::newRow("number with a hyphen") << "A-12" << "ORD-A-12";
    }
    void scanToPrintFieldTakesTheCodeAsPrinted()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        QCoro::Task<std::optional<QString>> asked = showPosScanToPrintDialog();
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = find(QStringLiteral("scanToPrintField"))) && field->hasActiveFocus());
        QTRY_COMPARE(field->property("cursorPosition").toInt(), 4);
        for (const QChar ch : typed)
            QTest::keyClick(window, ch.toLatin1());
        QCOMPARE(field->property("text").toString(), answer);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(posWait(std::move(asked)), std::optional<QString>(answer));
    }

    // Whatever holds the focus, a scan is read unless a text field has it:
    // a popup of the controls.
    void scansUnderWhatHoldsNoField()
    {
        loadShell();
        addNaan();
        QQuickItem *host = load("import QtQuick.Controls\nItem { Popup { objectName: \"testPopup\"; "
                                "visible: true; focus: true; width: 80; height: 80\n"
                                "  Item { objectName: \"popupBody\"; focus: true; width: 10; height: 10 } } }",
                                QSize(1280, 800));
        QVERIFY(host);
        QQuickItem *body = find(QStringLiteral("popupBody"));
        QVERIFY(body);
        body->forceActiveFocus();
        QTRY_VERIFY(body->hasActiveFocus());
        expectScan();
    }

    // A money dialog, with its field focused or none: a scan reaches neither
    // the field nor the ticket behind it, and a person's keys still land.
    void moneyDialogsRefuseScans_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field"); // the focused field, or none
        QTest::newRow("opening float, its field") << "float" << "shiftAmount";
        QTest::newRow("opening float, no field") << "float" << "";
        QTest::newRow("close shift, no field") << "close" << "";
        QTest::newRow("discount, its field") << "discount" << "discountValue";
        QTest::newRow("item options, the note") << "options" << "modifierNotes";
        QTest::newRow("item options, no field") << "options" << "";
    }
    void moneyDialogsRefuseScans()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        loadShell(dialog == u"float");
        addNaan();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        std::optional<QCoro::Task<bool>> closing;
        if (dialog == u"close")
            closing.emplace(PosCloseShiftDialog::show(&c()));
        else if (dialog == u"discount")
            DiscountDialog::show(QStringLiteral("USD"), std::nullopt, 40, {});
        else if (dialog == u"options")
            ModifierSheet::show(&c(), sale_fixture::menuLine(c(), 12).item);
        const char *holderName = dialog == u"float"   ? "shiftOpenOverlay"
                                 : dialog == u"close" ? "closeShiftDialog"
                                                      : "modifierPanel";
        QQuickItem *input = nullptr;
        if (field.isEmpty()) {
            QQuickItem *holder = nullptr;
            QTRY_VERIFY((holder = find(QString::fromLatin1(holderName))));
            QVERIFY(atRest());
            holder->forceActiveFocus();
            QTRY_VERIFY(holder->hasActiveFocus());
        } else {
            QTRY_VERIFY((input = find(field)));
            if (dialog == u"discount") // the value field within its frame
                input = input->property("input").value<QQuickItem *>();
            if (dialog == u"options")
                input->forceActiveFocus();
            QTRY_VERIFY(input->hasActiveFocus());
        }
        const QString before = input ? input->property("text").toString() : QString();
        expectScanRefused();
        QVERIFY(dialog != u"float" || shellState->blocked());
        if (input) {
            QCOMPARE(input->property("text").toString(), before);
            QMetaObject::invokeMethod(input, "selectAll");
        }
        // A person's keys are theirs, a pause apart or rolled quickly: in the
        // field, or nowhere.
        for (const auto &[typed, pace] : {std::pair{"1,25", 120}, {"1,25", 30}, {"12,500,000", 30}}) {
            if (input)
                QMetaObject::invokeMethod(input, "selectAll");
            typeAtPace(QString::fromLatin1(typed), pace);
            if (input && pace < 100) {
                // A tap at once (the dialog's button, say) finds the keys in the field.
                QTest::mouseClick(window, Qt::LeftButton, {},
                                  input->mapToScene(QPointF(input->width() - 8, input->height() / 2)).toPoint());
                QCOMPARE(input->property("text").toString(), QString::fromLatin1(typed));
            }
            QTRY_COMPARE(PosMoneyScanGuard::instance()->pendingCount(), 0);
            if (input)
                QTRY_COMPARE(input->property("text").toString(), QString::fromLatin1(typed));
        }
        QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 100); // nothing may come of the flush: only time passes
        QCOMPARE(c().cart().first().quantity, 1);
        QVERIFY2(toasts->messages().size() == 3, qPrintable(toasts->messages().join('\n')));
        closeOverlays();
        if (closing)
            posWait(std::move(*closing));
    }

    // The register locked over a money dialog: the dialog cannot be seen to
    // be closed, so the refused scan speaks of the lock.
    void aScanOnTheLockScreenSpeaksOfTheLock()
    {
        loadShell();
        addNaan();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        DiscountDialog::show(QStringLiteral("USD"), std::nullopt, 40, {});
        QTRY_VERIFY(find(QStringLiteral("discountValue")));
        router->attach(&c(), nullptr);
        c().lockSession();
        QVERIFY(router->locked());
        toasts->toasts.clear();
        typeAtPace(QStringLiteral("4006381333931"), 2, true);
        QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 100); // nothing may come of the flush: only time passes
        QCOMPARE(toasts->messages(),
                 QStringList{QStringLiteral("The register is locked. Unlock it with your POS PIN, then scan again.")});
        QCOMPARE(c().cart().first().quantity, 1);
        router->attach(nullptr, nullptr);
        router->setInput({});
        closeOverlays();
    }

    // Tab and Shift+Tab go round the item's options, never to the header
    // behind them (where Return would then open System Status).
    void itemOptionsKeepTheTab()
    {
        loadShell();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        ModifierSheet::show(&c(), sale_fixture::menuLine(c(), 12).item);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = find(QStringLiteral("modifierPanel"))));
        QQuickItem *sheet = panel->parentItem();
        QTRY_VERIFY(sheet->hasActiveFocus());
        const auto inSheet = [&] {
            for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem())
                if (item == sheet)
                    return true;
            return false;
        };
        QSet<QQuickItem *> visited;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QVERIFY2(inSheet(), qPrintable(window->activeFocusItem() ? window->activeFocusItem()->objectName() : "none"));
            visited.insert(window->activeFocusItem());
        }
        QVERIFY(visited.size() >= 2); // it goes round, not stuck on one control
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(inSheet());
        }
        closeOverlays();
    }

    // A scanner ends a code with Tab as often as with Enter: under the item's
    // options a short code ended by Tab at a scanner's pace is refused as one
    // ended by Enter is, and neither lands in the note nor moves on from where
    // the focus was; a person's keys before Tab go where they were typed, and
    // Tab moves on.
    void itemOptionsTakeNoShortScan_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pace"); // ms between keys, and before the terminator
        QTest::addColumn<int>("terminator");
        QTest::addColumn<bool>("inNote"); // else no field has the focus
        QTest::addColumn<bool>("scan");
        const int tab = Qt::Key_Tab;
        QTest::newRow("3 characters, Tab, no field") << "A1B" << 2 << tab << false << true;
        QTest::newRow("5 digits, Tab, no field") << "50177" << 2 << tab << false << true;
        QTest::newRow("7 characters, Tab, no field") << "A1B2C3D" << 2 << tab << false << true;
        QTest::newRow("5 digits, Tab, in the note") << "50177" << 2 << tab << true << true;
        QTest::newRow("5 digits, Enter, no field") << "50177" << 2 << int(Qt::Key_Return) << false << true;
        QTest::newRow("2 keys rolled, Tab, no field") << "ab" << 2 << tab << false << false;
        QTest::newRow("2 keys rolled, Tab, in the note") << "ab" << 2 << tab << true << false;
        QTest::newRow("a word typed, Tab, no field") << "extra" << 120 << tab << false << false;
        QTest::newRow("a word typed, Tab, in the note") << "extra" << 120 << tab << true << false;
        QTest::newRow("a word rolled, Tab after a pause") << "extra" << 30 << tab << true << false;
    }
    void itemOptionsTakeNoShortScan()
    {
        QFETCH(QString, typed);
        QFETCH(int, pace);
        QFETCH(int, terminator);
        QFETCH(bool, inNote);
        QFETCH(bool, scan);
        loadShell();
        addNaan();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        ModifierSheet::show(&c(), sale_fixture::menuLine(c(), 12).item);
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = find(QStringLiteral("modifierNotes"))));
        QQuickItem *holder = inNote ? note : find(QStringLiteral("modifierPanel"));
        QTest::qWait(200);
        holder->forceActiveFocus();
        QTRY_VERIFY(holder->hasActiveFocus());
        toasts->toasts.clear();
        // A person's Tab comes a while after the last key.
        typeAtPace(typed, pace, 0);
        if (terminator == Qt::Key_Tab)
            stampedKey(Qt::Key_Tab, QStringLiteral("\t"), scan ? pace : std::max(pace, 120));
        else
            stampedKey(Qt::Key_Return, QStringLiteral("\r"), pace);
        QTRY_COMPARE(PosMoneyScanGuard::instance()->pendingCount(), 0);
        if (scan) {
            QCOMPARE(toasts->messages(), QStringList{QStringLiteral(
                                             "Scanning is paused while this dialog is open. Close it, then scan again.")});
            QVERIFY(holder->hasActiveFocus());
            QCOMPARE(note->property("text").toString(), QString());
        } else {
            QVERIFY2(toasts->messages().isEmpty(), qPrintable(toasts->messages().join('\n')));
            QVERIFY(!holder->hasActiveFocus());
            QCOMPARE(note->property("text").toString(), inNote ? typed : QString());
        }
        QCOMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().quantity, 1);
        closeOverlays();
    }

    // A dialog opened over the float card (the printer, on a first start)
    // keeps whatever is typed into it at any pace: only a money surface on
    // top refuses bursts.
    void aDialogOverTheFloatCardKeepsItsTyping()
    {
        loadShell(true);
        QVERIFY(shellState->blocked());
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        PrinterSetupContext context;
        context.controller = &c();
        context.windowWidth = 1280;
        QCoro::Task<void> setup = PrinterSetupScreen::open(context);
        QQuickItem *hostField = nullptr;
        QTRY_VERIFY((hostField = find(QStringLiteral("hostField"))));
        hostField->forceActiveFocus();
        QTRY_VERIFY(hostField->hasActiveFocus());
        typeFast(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(hostField->property("text").toString(), QStringLiteral("127.0.0.1"));
        QVERIFY2(toasts->messages().isEmpty(), qPrintable(toasts->messages().join('\n')));
        closeOverlays();
        posWait(std::move(setup));
    }

    // Enter in the line note stores it and keeps the keyboard there: the
    // keys after it (Ctrl+A, a retyped note, even a code) are the note's.
    void lineNoteDoneKeepsItsKeys()
    {
        loadShell();
        addNaan();
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = find(QStringLiteral("lineNoteField"))));
        note->forceActiveFocus();
        QTRY_VERIFY(note->hasActiveFocus());
        typeFast(QStringLiteral("less salt"));
        key(Qt::Key_Return);
        QTRY_COMPARE(c().cart().first().notes.value_or(QString()), QStringLiteral("less salt"));
        QVERIFY(note->hasActiveFocus());
        key(Qt::Key_A, Qt::ControlModifier);
        typeFast(QStringLiteral("less butter"));
        key(Qt::Key_Return);
        QTRY_COMPARE(c().cart().first().notes.value_or(QString()), QStringLiteral("less butter"));
        expectNoScan();
    }

    void f1ShowsTheShortcuts()
    {
        loadShell();
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        key(Qt::Key_F1);
        QTRY_VERIFY(find(QStringLiteral("shortcutsDialog")));
        closeOverlays();
    }

    void shiftOverlayBlocksBindingsOnly()
    {
        loadShell(true);
        QVERIFY(shellState->blocked());
        addNaan();
        rig->server.serveIdempotentOrders(sale_fixture::ordersPath);
        for (int k : {int(Qt::Key_F2), int(Qt::Key_F3), int(Qt::Key_F4), int(Qt::Key_F5), int(Qt::Key_F6)})
            key(k);
        key(Qt::Key_L, Qt::ControlModifier);
        QTest::qWait(50); // nothing may happen: only time passes
        QCOMPARE(c().phase(), PosAppPhase::ready);
        QVERIFY(n->opened.isEmpty());
        QCOMPARE(rig->server.createdOrderCount(), 0);
        key(Qt::Key_Delete, Qt::ShiftModifier);
        QTRY_COMPARE(confirms.size(), 1);
    }

    void wedgeScanAndSearch()
    {
        loadShell();
        // A code typed fast with Enter, no field focused, adds its item; Enter is consumed.
        typeFast(QStringLiteral("4006381333931"));
        key(Qt::Key_Return);
        QTRY_COMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().item.id, 13);

        // "/" puts the focus in the menu search; keys typed there never reach the scanner.
        key(Qt::Key_Slash);
        QQuickItem *search = find(QStringLiteral("searchInput"));
        QVERIFY(search);
        QTRY_VERIFY(search->hasActiveFocus());
        typeFast(QStringLiteral("4006381333931"));
        QCOMPARE(search->property("text").toString(), QStringLiteral("4006381333931"));
        QCOMPARE(c().cart().first().quantity, 1);

        // Enter in the field: the dispatch adds the item and the field empties.
        QObject *view = catalogView();
        QVERIFY(view);
        QVERIFY(posWait(input->submitSearchAsync(QStringLiteral("4006381333931"), view)));
        QCOMPARE(c().cart().first().quantity, 2);
        QTRY_COMPARE(search->property("text").toString(), QString());
        // A text that is no code stays, silently.
        search->setProperty("text", QStringLiteral("paneer"));
        QVERIFY(!posWait(input->submitSearchAsync(QStringLiteral("paneer"), view)));
        QCOMPARE(search->property("text").toString(), QStringLiteral("paneer"));
        QVERIFY(toasts->errors().isEmpty());
    }

    // "burg" typed at 60 ms a key with nothing focused is a person, not a
    // scanner: it lands in the menu search, and nothing is looked up or
    // counted as scanner input.
    void typingGoesToTheSearch()
    {
        loadShell();
        ScannerConnectionService status(ScannerConnectionService::Channels{}, std::chrono::hours(1));
        input->setScannerStatusObject(&status);
        QVERIFY(!status.connected());
        toasts->toasts.clear();
        for (const QChar ch : QStringLiteral("burg")) {
            scanClock += 60;
            QTest::keyClick(window, ch.toLatin1());
        }
        QQuickItem *search = find(QStringLiteral("searchInput"));
        QVERIFY(search);
        QTRY_COMPARE(search->property("text").toString(), QStringLiteral("burg"));
        QVERIFY(search->hasActiveFocus());
        QTRY_COMPARE(c().searchQuery(), QStringLiteral("burg"));
        QTest::qWait(int(OrderBarcodeScan::idleFlush.count()) + 100); // nothing may come of the flush: only time passes
        QVERIFY2(toasts->messages().isEmpty(), qPrintable(toasts->messages().join('\n')));
        QVERIFY(c().cart().isEmpty());
        QVERIFY(!status.connected());
        QCOMPARE(status.detail(), ScannerConnectionService::checkingMessage);
        input->setScannerStatusObject(nullptr);
    }

    // The microphone with real speech (a WAV file as the microphone): the
    // spoken name fills the search and the grid shows that item.
    void voiceSearchFiltersTheGrid()
    {
        QTemporaryDir dir;
        const SpokenAudio audio = SpokenAudio::of({QStringLiteral("lassi")}, 400);
        const QString path = dir.filePath(QStringLiteral("lassi.wav"));
        QVERIFY(audio.save(path));
        setSpeechAudioSourceFactory([path] { return std::make_unique<WavFileAudioSource>(path, 2.0); });
        loadShell();
        QObject *button = shell->findChild<QObject *>(QStringLiteral("voiceSearchButton"));
        QVERIFY(button);
        auto *voice = qobject_cast<PosVoiceSearchState *>(button->property("state").value<QObject *>());
        QVERIFY(voice);
        posWait(voice->toggleAsync());
        QQuickItem *search = find(QStringLiteral("searchInput"));
        QVERIFY(search);
        QTRY_COMPARE_WITH_TIMEOUT(search->property("text").toString(), QStringLiteral("lassi"), 6000);
        PosCatalogState *catalog = catalogView()->property("catalogState").value<PosCatalogState *>();
        QVERIFY(catalog);
        PosCatalogGridModel *grid = catalog->gridModel();
        QTRY_COMPARE(grid->count(), 1);
        QCOMPARE(grid->data(grid->index(0), PosCatalogGridModel::NameRole).toString(), QStringLiteral("Lassi"));
        QTRY_VERIFY(!PosSpeech::instance().isListening());
        setSpeechAudioSourceFactory({});
    }

    // The demo restaurant's cashier with a PIN: a scanned code, Enter in the
    // search, F3 pays in cash, F6 locks.
    void demoCashier()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        rig = std::make_unique<Rig>();
        rig->storeServer(demo.url());
        rig->make(sale_fixture::saleTimings());
        posWait(c().initialize());
        posWait(rig->connectivity->checkConnectivity());
        posWait(c().login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        if (c().phase() == PosAppPhase::modePicker) {
            ModePickerState mode;
            mode.start(ModePickerState::forController(&c()));
            posWait(mode.select(PosWorkMode::register_));
        }
        if (c().phase() == PosAppPhase::terminalPicker)
            posWait(c().skipTerminalSelection());
        QTRY_COMPARE(c().phase(), PosAppPhase::ready);
        QVERIFY(posWait(c().savePosPin(QStringLiteral("demo1234"), QStringLiteral("246810"))));
        loadShellQml();

        typeFast(QStringLiteral("4006381333931"));
        key(Qt::Key_Return);
        QTRY_COMPARE(c().cart().size(), 1);
        QCOMPARE(c().cart().first().item.id, 101);

        key(Qt::Key_Slash);
        QQuickItem *search = find(QStringLiteral("searchInput"));
        QVERIFY(search);
        QTRY_VERIFY(search->hasActiveFocus());
        typeFast(QStringLiteral("4006381333931"));
        if (hostsInput) {
            key(Qt::Key_Return); // the field's own Enter, through the catalog to the dispatch
        } else {
            input->submitSearch(search->property("text").toString(), catalogView());
        }
        QTRY_COMPARE(c().cart().first().quantity, 2);
        QTRY_COMPARE(search->property("text").toString(), QString());

        shell->forceActiveFocus();
        key(Qt::Key_F3);
        QTRY_COMPARE(demo.orderCount(), 1);
        QCOMPARE(demo.orders().first().value("payment_status").toString(), QStringLiteral("paid"));
        QTRY_VERIFY(c().cart().isEmpty());

        key(Qt::Key_F6);
        QCOMPARE(c().phase(), PosAppPhase::locked);
    }

    void scanFailureBecomesAToast()
    {
        loadShell();
        input->dispatch()->neighbours().itemTap = [](MenuItem) -> QCoro::Task<void> {
            throw PosStateError(QStringLiteral("The item sheet broke"));
            co_return;
        };
        typeFast(QStringLiteral("4006381333931"));
        key(Qt::Key_Return);
        QTRY_COMPARE(toasts->errors(), QStringList{"The item sheet broke"});
        QVERIFY(c().cart().isEmpty());
    }

    void fullscreenTogglesTwice()
    {
        loadShell();
        const bool before = PosDisplayMode::isEnabled();
        key(Qt::Key_F11);
        QCOMPARE(PosDisplayMode::isEnabled(), !before);
        QCOMPARE(pos_preferences::text(PosDisplayMode::preferenceKey).value_or(QString()),
                 !before ? QStringLiteral("true") : QStringLiteral("false"));
        key(Qt::Key_F, Qt::ControlModifier | Qt::MetaModifier);
        QCOMPARE(PosDisplayMode::isEnabled(), before);
        QTRY_COMPARE(toasts->messages().size(), 2);
        QCOMPARE(toasts->messages(), before ? (QStringList{"Fullscreen off", "Fullscreen on"})
                                            : (QStringList{"Fullscreen on", "Fullscreen off"}));
    }
};

QTEST_MAIN(TestRegisterInputQml)
#include "tst_register_input_qml.moc"
