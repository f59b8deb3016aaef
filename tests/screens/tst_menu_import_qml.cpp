// The menu import page's QML: every phase loads without a warning in both themes,
// and taps reach the page's state.
#include <QJsonArray>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QPointer>
#include <QQmlContext>
#include <QtTest>

#include "providers/pos_controller_fixture.h"
#include "screens/menu_import_page_fixture.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "screens/register/input/input_qml_types.h"
#include "services/pos_reduced_motion.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"

using namespace ctl_fixture;

namespace {

const QByteArray importBase = "/api/v1/admin/menu-import";

// The price is passed as text, as a user types it, so a row can also hold a value that is no
// number, such as the one in the refused-save test.
QJsonObject draftRow(const char *category, const char *name, const char *price)
{
    return QJsonObject{{"category_name", category}, {"item_name", name}, {"price", price}, {"item_type", "veg"}};
}

} // namespace

// Loads the import pages into one shared window and server. The page states are built once in
// initTestCase and outlive the single tests, so a change one test makes to a state is still there
// for the next; QtTest runs the tests in the order they are declared.
class TestMenuImportQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Tests pick states by position, so the order of the page() calls in initTestCase matters: 0
    // is sources, 1 outlet, 4 review. New shared pages belong at the end; pages made inside a test
    // are appended after them.
    QList<std::shared_ptr<AdminMenuImportScreenState>> states;

    // A page loaded with the server holding this import (or none).
    AdminMenuImportScreenState *page(const QString &name, const QJsonValue &active, MenuImportConfig config = {},
                                     bool asks = false, bool dictates = false)
    {
        QJsonObject data{{"capabilities", QJsonObject{{"ai_assist_available", true}, {"image_import_available", true}}}};
        // A call with {} passes a null value, which is not an object, so the server then reports
        // no running import.
        if (active.isObject())
            data.insert("active_import", active);
        // Set again for every page before load(), because all pages ask the same address and each
        // must find its own import there.
        rig->server.setReply("GET", importBase + "/capabilities", FakeReply::json(200, wrapped(data)));
        MenuImportPlatform platform;
        // A fixed day keeps whatever the page derives from the date the same on every run.
        platform.today = []() { return QDate(2026, 3, 5); };
        // The real confirmation and dictation open overlays, so they are connected just for the
        // tests that also load a PosOverlayHost to show them.
        if (asks)
            platform.confirm = MenuImportPlatform::standard().confirm;
        if (dictates)
            platform.captureSpokenMenu = MenuImportPlatform::standard().captureSpokenMenu;
        auto state = std::make_shared<AdminMenuImportScreenState>(rig->controller.get(), rig->api.get(), config,
                                                                  platform);
        state->load();
        // Loaded alone is not enough, as follow-up work may still be running. A timeout is
        // reported by a warning, since QVERIFY returns without a value and cannot be used in a
        // function that returns a pointer.
        if (!QTest::qWaitFor([&state]() { return state->loaded() && !state->busy(); }, 30000))
            qWarning("the import page did not finish loading");
        // The context property does not own the state, so this list keeps it alive for as long as
        // QML may bind to it.
        states.append(state);
        engine->rootContext()->setContextProperty(name, state.get());
        return state.get();
    }

private slots:
    void initTestCase()
    {
        // The dictation test opens the microphone; the machine's sound system
        // starts on first use and reports what it lacks from another thread,
        // late enough under load to land in a later test. Start it here,
        // before warnings are caught.
        QMediaDevices::audioInputs();
        // Comes before the page() calls, which need the engine to publish their states.
        QVERIFY(startQml(this));
        registerAdminQmlTypes();
        registerInputQmlTypes(); // the dictation card is voice search's listening chip
        // Also before the pages: every state is given the rig's controller and api as plain
        // pointers.
        rig = menuImportRig();
        const QJsonArray rows{draftRow("Pasta", "Penne", "8"), draftRow("Soup", "Tomato", "5")};
        // One state per phase the page can show. The status in the server's reply decides the
        // phase, and the two configs open the page straight on the outlet or file panel.
        page("sourcesState", {});
        page("outletState", {}, MenuImportConfig::fromName("zomato"));
        page("fileState", {}, MenuImportConfig::fromName("import"));
        page("readingState", QJsonObject{{"id", 1}, {"status", "processing"}, {"progress", 37.6}, {"filename", "menu.pdf"}});
        page("reviewState", QJsonObject{{"id", 2}, {"status", "draft"}, {"draft_rows", rows}, {"filename", "menu.pdf"}});
        page("publishingState", QJsonObject{{"id", 3}, {"status", "importing"}});
        page("liveState", QJsonObject{{"id", 4}, {"status", "completed"}, {"result", QJsonObject{{"created", 12}}}});
        AdminMenuImportScreenState *failed =
            page("failedState", QJsonObject{{"id", 5}, {"status", "failed"}, {"error_count", 2}});
        // The failed import has its error list as a CSV at an address of its own. Waiting for the
        // task here lets the tests that show this state start with that request finished.
        rig->server.setReply("GET", importBase + "/5/errors", FakeReply::raw(200, "row,error\n3,price missing\n", "text/csv"));
        posWait(failed->errorsTask());
    }

    void cleanupTestCase()
    {
        // The order counts: first the QML that is bound to the states, then the states, which
        // point into the rig, and the rig last.
        stopQml();
        for (const auto &state : states)
            state->dispose();
        states.clear();
        rig.reset();
    }

    // Takes down the previous test's screens, so find() cannot hit an item that was left over.
    void init() { resetScreens(); }

    void phasesLoadClean_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        const QByteArray head = "import \"qrc:/screens/admin/menu_import\"\n";
        // The first eight show the shared states; the last three are parts loaded on their own,
        // without a state. The row's object literal stands in parentheses because QML would read a
        // bare brace after the colon as a block of statements.
        const QList<std::pair<const char *, QByteArray>> screens{
            {"sources", "AdminMenuImportScreen { state: sourcesState }"},
            {"outlet", "AdminMenuImportScreen { state: outletState }"},
            {"file", "AdminMenuImportScreen { state: fileState }"},
            {"reading", "AdminMenuImportScreen { state: readingState }"},
            {"review", "AdminMenuImportScreen { state: reviewState }"},
            {"publishing", "AdminMenuImportScreen { state: publishingState }"},
            {"live", "AdminMenuImportScreen { state: liveState }"},
            {"failed", "AdminMenuImportScreen { state: failedState }"},
            {"file sheet", "MenuImportFileSheet {}"},
            {"row dialog", "MenuImportRowDialog { row: ({ item_name: \"Tea\", price: 20 }) }"},
            {"listening card", "SpokenMenuOverlay {}"},
        };
        // Eleven screens times two gives 22 rows: light at desktop width and dark at phone width.
        // The row name is more than a label, as the test reads the theme from its end.
        for (const auto &[name, body] : screens) {
            QTest::newRow((QByteArray(name) + ", light").constData()) << head + body << QSize(1280, 800);
            QTest::newRow((QByteArray(name) + ", narrow dark").constData()) << head + body << QSize(390, 800);
        }
    }

    void phasesLoadClean()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        // "review, narrow dark" ends in "dark" and loads in the dark theme, "review, light" does
        // not. Renaming a row can therefore change what it checks.
        expectCleanLoad(body, size, QByteArray(QTest::currentDataTag()).endsWith("dark"));
    }

    // The dictation card: the listening chip with the latest words and its
    // pause, then the notice with its close, each reaching the capture.
    void listeningCardFollowsTheCapture()
    {
        // The capture is a plain object that counts the calls it gets, so no microphone is
        // involved. Its property and function names are the ones the card uses, and hasNotice
        // follows notice by its binding.
        QQuickItem *root = load(R"(import QtQuick
import "qrc:/screens/admin/menu_import"
SpokenMenuOverlay {
    capture: QtObject {
        objectName: "capture"
        property string transcript: ""
        property string notice: ""
        property bool hasNotice: notice.length > 0
        property bool isDone: false
        property int started: 0
        property int paused: 0
        property int closed: 0
        signal changed()
        function start() { started++ }
        function close() { closed++ }
        function finishFromTranscript() { paused++ }
    }
})",
                                QSize(1024, 700));
        QVERIFY2(root, qPrintable(capturedWarnings.join('\n')));
        auto *capture = root->property("capture").value<QObject *>();
        // The card starts the capture by itself once loaded, and does so once.
        QCOMPARE(capture->property("started").toInt(), 1);

        // While nothing has been heard, the place of the transcript holds the instruction.
        QCOMPARE(find("listeningTranscript", find("spokenListening"))->property("text").toString(),
                 QStringLiteral("Say each item, then its price."));
        const QString said = "category starters, masala dosa 120, mango lassi 90 rupees, paneer tikka 220, "
                             "category drinks, masala chai 30";
        capture->setProperty("transcript", said);
        QQuickItem *chip = find("spokenListening");
        QVERIFY(chip);
        QVERIFY(chip->width() <= 420);
        // The chip is at most 420 wide and centred: at full width it would start at (1024 - 420) /
        // 2 = 302.
        QCOMPARE(chip->x(), (1024 - chip->width()) / 2);
        const QString shown = find("listeningTranscript", chip)->property("text").toString();
        // A long transcript is cut at the front, behind an ellipsis, so the words just spoken stay
        // readable.
        QVERIFY2(shown.startsWith(u'…') && shown.endsWith("masala chai 30") && shown.size() < said.size(),
                 qPrintable(shown));
        tap(find("listeningPause", chip));
        QCOMPARE(capture->property("paused").toInt(), 1);
        // Phone-wide, fewer of the latest words, 16 from each edge.
        root->setWidth(360);
        // 360 - 2 × 16 = 328. The chip follows the new width of the card without being loaded
        // again.
        QCOMPARE(chip->width(), 328.0);
        const QString narrow = find("listeningTranscript", chip)->property("text").toString();
        QVERIFY2(narrow.endsWith("masala chai 30") && narrow.size() < shown.size(), qPrintable(narrow));

        capture->setProperty("notice", "Say each item, then its price.");
        // A notice takes the place of the listening chip; the two are not shown together.
        QTRY_VERIFY(find("spokenNotice"));
        QVERIFY(!find("spokenListening"));
        tap(find("spokenClose"));
        QCOMPARE(capture->property("closed").toInt(), 1);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Each keystroke changes the row; the card and the field being typed in stay.
    void typingIntoAReviewRowKeepsEveryKey()
    {
        AdminMenuImportScreenState *review = states[4].get();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: reviewState }",
                     QSize(1280, 800)));
        // The digit at the end of each object name is the row. "4.599" has one decimal more than a
        // usual price, to show that the text is kept as typed and not rounded on the way.
        const QList<std::tuple<QString, QString, QString>> fields{
            {"reviewName_0", "item_name", "Delux"}, {"reviewCategory_0", "category_name", "Mains"}, {"reviewPrice_1", "price", "4.599"}};
        for (const auto &[objectName, key, typed] : fields) {
            QTRY_VERIFY(find(objectName));
            QQuickItem *field = find(objectName);
            tap(field);
            QVERIFY(field->hasActiveFocus());
            // With the old text selected, the first key replaces it, and the field ends up holding
            // just the typed text.
            QMetaObject::invokeMethod(field, "selectAll");
            for (const QChar c : typed)
                QTest::keyClick(window, c.toLatin1());
            // Reads a single digit, so this table works for rows 0 to 9.
            const int row = objectName.back().digitValue();
            // The very same item, not one that looks alike: if a change to the row rebuilt its
            // card, the field would lose the focus and the remaining keys would go nowhere.
            QCOMPARE(find(objectName), field);
            QVERIFY(field->hasActiveFocus());
            QCOMPARE(field->property("text").toString(), typed);
            QCOMPARE(review->rows()[row].value(key).toString(), typed);
        }
        // The focus is still in the price of row 1, the last field of the loop, so this removes
        // the final 9 of 4.599.
        QTest::keyClick(window, Qt::Key_Backspace);
        QCOMPARE(review->rows()[1].value("price").toString(), QStringLiteral("4.59"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // "Review menu item" opens with its first field taking the keys.
    void rowDialogTakesKeysAtOnce()
    {
        // The dialog is shown by the overlay host, so the host has to be there before editRow() is
        // called.
        QVERIFY(load("PosOverlayHost {}", QSize(1280, 800)));
        auto answer = std::make_shared<std::optional<QJsonObject>>();
        auto answered = std::make_shared<bool>(false);
        const QJsonObject row{{"item_name", "Tea"}};
        // The values are passed as parameters because the lambda is a temporary that is gone after
        // this statement. Parameters are copied into the coroutine and last until the dialog is
        // answered; captures would not.
        [](QJsonObject row, std::shared_ptr<std::optional<QJsonObject>> answer,
           std::shared_ptr<bool> answered) -> QCoro::Task<void> {
            *answer = co_await MenuImportPlatform::standard().editRow(row);
            *answered = true;
        }(row, answer, answered);
        QTRY_VERIFY(find("rowField_category_name"));
        QQuickItem *first = find("rowField_category_name");
        // Nothing has been tapped yet: the dialog itself must put the focus there.
        QTRY_COMPARE(window->activeFocusItem(), first);
        for (char c : QByteArray("Tapas"))
            QTest::keyClick(window, c);
        QCOMPARE(first->property("text").toString(), QStringLiteral("Tapas"));
        tap(find("footerConfirm", find("rowDialogFooter")));
        QTRY_VERIFY(*answered);
        QVERIFY(answer->has_value());
        QCOMPARE((*answer)->value("category_name").toString(), QStringLiteral("Tapas"));
        // Fields the user left alone come back with the values they had.
        QCOMPARE((*answer)->value("item_name").toString(), QStringLiteral("Tea"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A refused save far down the review: the page scrolls to the row, marks the field and
    // puts the cursor in it, says which item, and offers no Retry. Discarding the edited
    // draft then asks first.
    void refusedSaveShowsTheRowAndDiscardAsks()
    {
        QJsonArray rows;
        for (int i = 0; i < 12; ++i)
            rows.append(draftRow("Mains", qPrintable(QStringLiteral("Dish %1").arg(i + 1)), "10"));
        // The price ends in the letter O, not a zero, so it is no number. The row is eleventh of
        // twelve, far enough down to be out of view at first.
        rows[10] = draftRow("Drinks", "Mango lassi", "9O");
        // Has its own import and state, as the test edits and discards the draft; the shared
        // review state stays as it was. The last argument connects the real confirmation dialog.
        AdminMenuImportScreenState *review =
            page("longReview", QJsonObject{{"id", 20}, {"status", "draft"}, {"draft_rows", rows}}, {}, true);
        rig->server.setReply("POST", importBase + "/20/cancel", FakeReply::json(200, wrapped(QJsonObject{})));
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nItem {\n"
                     "AdminMenuImportScreen { anchors.fill: parent; state: longReview }\n"
                     "PosOverlayHost { anchors.fill: parent }\n}",
                     QSize(1366, 768)));
        QTRY_VERIFY(find("reviewSave"));
        // Not marked before the first save, so the mark found later comes from the refusal.
        QVERIFY(!find("reviewMark_price_10"));
        review->setCategoryFilter(QStringLiteral("Mains")); // the refused row is filtered out until the refusal
        tap(find("reviewSave"));
        QTRY_VERIFY(find("reviewMark_price_10"));
        QTRY_VERIFY(find("reviewPrice_10")->hasActiveFocus());
        QQuickItem *card = find("reviewRow_10");
        QQuickItem *pageArea = card->parentItem();
        // Climbs from the card to the scrolling area around it, whose rectangle is the part of the
        // page in view.
        while (pageArea && !pageArea->inherits("QQuickFlickable"))
            pageArea = pageArea->parentItem();
        QVERIFY(pageArea);
        const QRectF shown = pageArea->mapRectToScene(QRectF(0, 0, pageArea->width(), pageArea->height()));
        // The card's place is measured anew on each try, because the page may still be scrolling.
        // The area's own rectangle stays put while its content moves, so it is taken once.
        QTRY_VERIFY2(shown.contains(card->mapRectToScene(QRectF(0, 0, card->width(), card->height()))),
                     "the refused row is out of sight");
        QVERIFY(find("reviewProblem_10"));
        // Rows count from 0, the message from 1: row 10 is item 11.
        QVERIFY2(find("reviewProblem_10")->property("text").toString().contains("Item 11 (Mango lassi) needs a price"),
                 qPrintable(find("reviewProblem_10")->property("text").toString()));
        QVERIFY(!find("menuImportRetry"));
        // The refusal happens on the till itself; the draft never went to the server.
        QCOMPARE(rig->server.requestsTo("PUT", importBase + "/20/draft").size(), 0);

        // Typing the right price takes the mark away.
        QMetaObject::invokeMethod(find("reviewPrice_10"), "selectAll");
        for (const char c : {'9', '0'})
            QTest::keyClick(window, c);
        QTRY_VERIFY(!find("reviewMark_price_10"));
        QCOMPARE(review->rows()[10].value("price").toString(), QStringLiteral("90"));

        // The draft holds edits: Discard asks, and keeping them sends nothing.
        tap(find("reviewDiscard"));
        QTRY_VERIFY(find("footerCancel"));
        tap(find("footerCancel"));
        QTRY_VERIFY(!find("footerCancel"));
        // Waits for the first discard to end before checking that it changed nothing and before
        // starting the second.
        QTRY_VERIFY(!review->busy());
        QCOMPARE(review->phase(), QStringLiteral("review"));
        QCOMPARE(rig->server.requestsTo("POST", importBase + "/20/cancel").size(), 0);
        tap(find("reviewDiscard"));
        QTRY_VERIFY(find("footerConfirm"));
        tap(find("footerConfirm"));
        QTRY_COMPARE(review->phase(), QStringLiteral("discarded"));
        // One cancel in total, so the declined question sent none.
        QCOMPARE(rig->server.requestsTo("POST", importBase + "/20/cancel").size(), 1);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void stepRailHoldsStillWhenMotionIsReduced()
    {
        for (const bool reduced : {false, true}) {
            // The desktop's answer says whether animations are wanted, the opposite of reduced,
            // hence the negation. The reading page is used because its step is still in progress.
            PosReducedMotion::instance()->setDesktopAnswer(!reduced);
            QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: readingState }",
                         QSize(1280, 800)));
            QTRY_VERIFY(find("menuImportSteps"));
            // The animation is not a visual item, so it is looked up as a plain object below the
            // rail.
            auto *motion = find("menuImportSteps")->findChild<QObject *>("railMotion");
            QVERIFY(motion);
            QCOMPARE(motion->property("running").toBool(), !reduced);
            // Clears the page before the second round, so the lookup cannot return the first
            // round's rail.
            resetScreens();
        }
        // Takes the forced answer back, or later tests would run with reduced motion.
        PosReducedMotion::instance()->setDesktopAnswer(std::nullopt);
    }

    // The handheld tab's page makes its own state; once the page is gone its status checks stop.
    void embeddedPageStopsItsChecksWhenGone()
    {
        // Replaces the capabilities reply of the shared server: the page creates its state itself
        // and must find an import that is still processing, or it would have nothing to check on.
        rig->server.setReply("GET", importBase + "/capabilities",
                             FakeReply::json(200, wrapped(QJsonObject{
                                                      {"capabilities", QJsonObject{}},
                                                      {"active_import", QJsonObject{{"id", 8}, {"status", "processing"}}}})));
        rig->server.setReply("GET", importBase + "/8", FakeReply::json(200, wrapped(QJsonObject{{"id", 8}, {"status", "processing"}})));
        engine->rootContext()->setContextProperty("registerController", rig->controller.get());
        engine->rootContext()->setContextProperty("PosApi", rig->api.get()); // what the app publishes
        QVERIFY(load("PosOverlayHost {}", QSize(390, 800)));
        QQuickItem *page = load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { showAppBar: false; controller: registerController }",
                                QSize(390, 800));
        QVERIFY(page);
        // Becomes null if the state is deleted along with its page. The check further down accepts
        // that as well as a state that lives on with no poll planned.
        QPointer<AdminMenuImportScreenState> state(
            qobject_cast<AdminMenuImportScreenState *>(page->property("state").value<QObject *>()));
        QVERIFY(state);
        // Proves that a check was really planned; without this the test would also pass on a page
        // that never polls.
        QTRY_VERIFY_WITH_TIMEOUT(state && state->pendingPollSeconds().has_value(), 30000);
        resetScreens();
        QVERIFY(!state || !state->pendingPollSeconds());
        // Counted after the page is gone, as a check may rightly have been sent before.
        const int checks = rig->server.requestsTo("GET", importBase + "/8").size();
        // No check may follow: only time can pass here, past the page's 3 s poll.
        QTest::qWait(3500);
        QCOMPARE(rig->server.requestsTo("GET", importBase + "/8").size(), checks);
    }

    // In dark the template button reads as the export buttons do, not as a
    // disabled one.
    void exportButtonsReadAlikeInDark()
    {
        // Set before loading, so the page is built in dark from the start.
        PosTheme::setBrightness(PosBrightness::dark);
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: fileState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("exportToggle"));
        // The export buttons are not there until their section is opened.
        tap(find("exportToggle"));
        QTRY_VERIFY(find("exportTemplate"));
        QVERIFY(find("exportTemplate")->isEnabled());
        // Both colours are read from the page and compared with each other, so a change to the
        // palette does not break the test.
        QCOMPARE(find("exportTemplate")->property("textColor").value<QColor>(),
                 find("export_csv")->property("textColor").value<QColor>());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The source or upload panel: under the step rail and above the message line on a
    // handheld, after an ended import's panel on a wide page.
    void uploadPanelSitsWhereTheLayoutPutsIt_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("handheld");
        QTest::newRow("wide") << QSize(1280, 800) << false;
        QTest::newRow("handheld") << QSize(390, 800) << true;
    }

    void uploadPanelSitsWhereTheLayoutPutsIt()
    {
        QFETCH(QSize, size);
        QFETCH(bool, handheld);
        // An ended import shows its own panel and the source tiles together, which makes their
        // order visible.
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: failedState }", size));
        QTRY_VERIFY(find("menuImportSources") && find("menuImportSources")->isVisible());
        QQuickItem *content = find("menuImportContent");
        // The items sit in different parents, so their tops are converted to the content's
        // coordinates before being compared.
        const auto top = [content, this](const char *name) { return find(name)->mapToItem(content, QPointF()).y(); };
        // Positions mean nothing until the layout has given the panel a height.
        QTRY_VERIFY(find("menuImportEnded")->height() > 0);
        if (handheld) {
            // One block is moved between two slots, so checking its parent tells which place the
            // layout chose.
            QCOMPARE(find("menuImportUploadBlock")->parentItem(), find("menuImportHandheldSlot"));
            QVERIFY(top("menuImportSources") < top("menuImportEnded"));
        } else {
            QCOMPARE(find("menuImportUploadBlock")->parentItem(), find("menuImportWideSlot"));
            // Wide, from top to bottom: the ended import with its error button, the sources, the
            // export section.
            QVERIFY(top("menuImportSources") > top("menuImportEnded"));
            QVERIFY(top("menuImportSources") > top("menuImportViewErrors"));
            QVERIFY(top("menuImportSources") < top("menuExportSection"));
        }
        // A page that opens on its upload panel shows it at once, in either place.
        resetScreens();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: fileState }", size));
        // A height above 100 shows that the panel is laid out in its slot, not merely created.
        QTRY_VERIFY(find("menuImportUpload") && find("menuImportUpload")->isVisible()
                    && find("menuImportUpload")->height() > 100);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A store page that cannot be opened is said on the outlet panel's own line, which a
    // fetch clears; the page's message line stays as it was.
    void partnerAppFailureStaysOnThePanel()
    {
        AdminMenuImportScreenState *outlet = states[1].get();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: outletState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("outletPartnerApp") && find("outletPartnerApp")->isVisible());
        QVERIFY(!find("outletError"));
        // The test counts on the link failing to open with the platform page() sets up.
        tap(find("outletPartnerApp"));
        QTRY_VERIFY(find("outletError"));
        QCOMPARE(find("outletError")->property("text").toString(),
                 QStringLiteral("The Zomato Partner app link could not be opened."));
        // The failure stays out of the state's error, which feeds the page's own message line.
        QVERIFY(outlet->error().isEmpty());
        tap(find("outletFetch"));
        QTRY_VERIFY(!find("outletError"));
        // Lets the fetch end inside this test, so that neither its reply nor a warning turns up in
        // the next one.
        QTRY_VERIFY(!outlet->busy());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The dictation card lies over the page without a barrier: the page
    // beneath still takes taps, and a second Voice tap opens no second card.
    void thePageStaysUsableUnderTheDictationCard()
    {
        // The last argument connects the real dictation, so the Voice tile opens the same card as
        // in the app.
        AdminMenuImportScreenState *sources = page("dictatingState", {}, {}, false, true);
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\n"
                     "Item {\n"
                     "    AdminMenuImportScreen { anchors.fill: parent; state: dictatingState }\n"
                     "    PosOverlayHost {}\n"
                     "}",
                     QSize(1280, 800)));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        QTRY_VERIFY(find("sourceTile_voice"));
        tap(find("sourceTile_voice"));
        QTRY_VERIFY(find("spokenMenuOverlay"));
        QVERIFY(atRest()); // the card's entrance
        tap(find("sourceTile_voice"));
        QVERIFY(atRest()); // a second card would be coming in
        // The presenter counts what is open, so a second card would show here even if it lay
        // exactly over the first.
        QCOMPARE(overlays->count(), 1);

        // This tile belongs to the page beneath; the phase can change only if the card lets the
        // tap through. The card stays open while the page moves on.
        tap(find("sourceTile_zomato"));
        QTRY_COMPARE(sources->phase(), QStringLiteral("outlet"));
        QVERIFY(find("spokenMenuOverlay"));

        // The presenter is one object for the whole process, so the card is closed here and not
        // left for the next test. Its id is read from the first row of the presenter's list.
        overlays->dismiss(overlays->index(0).data(PosOverlayPresenter::SurfaceIdRole).toInt());
        QTRY_COMPARE(overlays->count(), 0);
    }

    void tapsReachTheState()
    {
        AdminMenuImportScreenState *sources = states[0].get();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: sourcesState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("sourceTile_zomato"));
        QCOMPARE(find("pageTitle")->property("text").toString(), QString()); // the hub gives no title
        tap(find("sourceTile_zomato"));
        QTRY_COMPARE(sources->phase(), QStringLiteral("outlet"));
        QTRY_VERIFY(find("outletLink") && find("outletLink")->isVisible());
        // Going back is tested and also returns the shared sources state to the phase it started
        // in.
        tap(find("outletBack"));
        QTRY_COMPARE(sources->phase(), QStringLiteral("sources"));

        AdminMenuImportScreenState *review = states[4].get();
        QVERIFY(load("import \"qrc:/screens/admin/menu_import\"\nAdminMenuImportScreen { state: reviewState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("reviewRemove_0"));
        // Enabled while rows are left, so that its being disabled below is due to the removals.
        QVERIFY(find("reviewConfirm")->isEnabled());
        tap(find("reviewRemove_0"));
        tap(find("reviewRemove_1"));
        // Both rows of the shared review state are gone from here on. This test is declared last;
        // one placed after it that needs review rows has to make its own page.
        QTRY_COMPARE(review->activeRowCount(), 0);
        QTRY_VERIFY(!find("reviewConfirm")->isEnabled());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

// Needs a GUI application, since the pages are shown in a real window and take key presses.
QTEST_MAIN(TestMenuImportQml)
#include "tst_menu_import_qml.moc"
