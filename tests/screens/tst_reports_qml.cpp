// The shift and report screens offscreen with Qt Charts: every screen loads
// in both themes without a QML warning; the dialogs, the day-end list, the
// handheld tab and the insights card are driven through real input.
#include <QtTest>

#include <QQmlContext>

#include <QCoroSignal>

#include "providers/pos_controller_fixture.h"
#include "screens/customer_display/customer_display_pages.h"
#include "screens/reports/day_end_reports.h"
#include "screens/reports/pos_view_reports_page_state.h"
#include "screens/shift/shift_dialogs.h"
#include "support/qml_screen_harness.h"
#include "support/toast_recorder.h"
#include "widgets/pos_icon_item.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

using namespace ctl_fixture;

namespace {
// Paths the fake server answers on. ordersPath is also the stem of a single order's path:
// preparePage adds "/4" to it for the detail of order 4.
const QByteArray docPath = "/api/v1/pos/reports/thermal-print";
const QByteArray ordersPath = "/api/v1/pos/admin/orders";
const QByteArray openPath = "/api/v1/pos/shift/open";
const QByteArray summaryPath = "/api/v1/pos/shift/summary";

// The open-shift dialog over the loaded host; its answer lands in `answer`.
QCoro::Task<void> showOpenShiftDialog(PosController *controller, std::optional<bool> *answer)
{
    // The caller's optional stays empty until the dialog has been answered, so has_value() tells
    // "still open" from an answer of false. The pointer must outlive the wait, which is why the
    // tests keep the optional beside the task.
    const bool got = co_await PosOpenShiftDialog::show(controller);
    *answer = got;
}

// A report whose figures agree with one another: the three mixes hold 7 + 4 + 1 = 12 orders and
// 420.50 + 180 + 0 = 600.50. The first row has no display text, and Delivery has an order but a
// zero amount, so both cases reach the page. Keep the sums in step when changing a row.
QJsonObject mixDocument()
{
    return QJsonObject{
        {"rows", QJsonArray{QJsonObject{{"label", "Total orders"}, {"amount", 12}},
                            QJsonObject{{"label", "Dine in"}, {"amount", 420.5}, {"display", "7 / ₹420.50"}},
                            QJsonObject{{"label", "Takeaway"}, {"amount", 180}, {"display", "4 / ₹180.00"}},
                            QJsonObject{{"label", "Delivery"}, {"amount", 0}, {"display", "1 / ₹0.00"}}}},
        {"totals", QJsonArray{QJsonObject{{"label", "Total"}, {"amount", 600.5}}}}};
}

// A print the test ends by hand.
struct HeldPrint : QObject
{
    Q_OBJECT
public:
    // Report types in the order their prints were started, so a tap that starts nothing leaves no
    // trace here.
    QStringList asked;
    // True lets the print succeed, false makes it fail. It must be set before settled() is
    // emitted, because heldPrint reads it without a check as soon as it resumes.
    std::optional<bool> outcome;
signals:
    void settled();
};

// Stands in for the printer: it notes the type, then stays suspended until the test emits
// settled(), and reports failure by throwing out of the task. The outcome is cleared at each
// start, so one print's result cannot carry over to the next. The type is taken by value because a
// coroutine keeps its own copy of such a parameter across the suspension, where a reference could
// dangle.
QCoro::Task<void> heldPrint(HeldPrint *held, QString type)
{
    held->asked << type;
    held->outcome.reset();
    // The signal is listened for only from this point, so an emit made before the print has
    // started would be lost and the print would hang.
    co_await qCoro(held, &HeldPrint::settled);
    if (!*held->outcome)
        throw std::runtime_error("Paper out");
}
} // namespace

// QObject has to stay the first base, as moc requires. Qt Test runs the private slots in the order
// they are declared, and a slot ending in _data supplies the rows for the slot it is named after.
class TestReportsQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { stopQml(); }
    // Runs before every test and every data row. The report cache is static and would outlive the
    // page that filled it, so it is emptied here to make each page load its own figures.
    void init() { resetScreens(); PosViewReportsPageState::clearCache(); }
    void loadsCleanly_data();
    void loadsCleanly();
    void kindChipsShowWhole_data();
    void kindChipsShowWhole();
    void insightsCardOutlivesNewFigures();
    void statusLegendAndInsightsLook();
    void shiftDialogBarrierNeverCloses();
    void openShiftFromTheDialog();
    void aRefusedOpenShiftDialogCloses();
    void closeShiftCountStaysPutWhileTyped();
    void closeShiftNoteComesIntoView();
    void shiftCardLeadsBack();
    void leavingTheTokenDisplayLocksTheRegister();
    void dayEndListPrintsOneAtATime();
    void handheldTabKeepsBothModes();
    void insightsAskAfterTheCookie();
    void insightsFailures_data();
    void insightsFailures();

private:
    // A reports page of this kind over a loopback server, loaded, as "preparedPage".
    void preparePage(int kind);
    // Clicks the centre of the named item through the window, so the event goes to whatever lies
    // on top there, as a real press would. A missing item fails the test, but QVERIFY2 returns
    // from this helper only and the calling test runs on.
    void click(const QString &name)
    {
        QQuickItem *item = find(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Declared before the page on purpose: members are destroyed in reverse order, so the page,
    // whose source reader holds a raw pointer to this server, goes first.
    std::unique_ptr<FakePosServer> pageServer;
    std::unique_ptr<PosViewReportsPageState> prepared;
};

void TestReportsQml::initTestCase()
{
    QVERIFY(startQml(this));
    registerShiftAndReportsQmlTypes();
    // The name exists from the start so that QML mentioning it can resolve it; preparePage later
    // puts a loaded page in its place.
    engine->rootContext()->setContextProperty("preparedPage", nullptr);
}

// Four snippets and four report kinds, each in two themes, make 16 rows. The theme and the snippet
// or kind form the row's name, so a failure points at one combination.
void TestReportsQml::loadsCleanly_data()
{
    QTest::addColumn<QByteArray>("qml");
    QTest::addColumn<int>("kind"); // a prepared page of this kind, or -1
    QTest::addColumn<bool>("dark");
    // The snippets carry no imports, as loadsCleanly puts them in front. The charts row mixes
    // ordinary data with the awkward kind: a trend with no days, a status card still loading with
    // a zero count, and a donut whose only slice is 0, so that there is no total to take a share
    // of.
    const QList<std::pair<const char *, QByteArray>> screens = {
        {"shift overlay", "ShiftOpenOverlay { anchors.fill: parent }"},
        {"insights card", "PosSalesInsightsCard { width: 420 }"},
        {"handheld tab", "PosMobileReportsPage { anchors.fill: parent }"},
        {"charts",
         "Column { width: 420\n"
         "  ReportTrendLine { width: 420; height: 180; days: [0, 12.5, 40, 8, 0, 60, 22] }\n"
         "  ReportTrendLine { width: 420; height: 60; days: [] }\n"
         "  PosStatusChartCard { width: 420; loading: true; statuses: [{ label: 'Pending', count: 0, color: '#F5A524' },"
         " { label: 'Ready', count: 3, color: '#22C55E' }] }\n"
         "  ReportShareDonut { width: 420; height: 180; slices: [{ label: 'A', value: 0 }] }\n"
         "  ReportBarRow { width: 420; label: 'Tea'; amount: '$4.00'; fraction: 0.4 } }"},
    };
    for (const bool dark : {false, true}) {
        for (const auto &[name, qml] : screens)
            QTest::addRow("%s %s", name, dark ? "dark" : "light") << qml << -1 << dark;
        for (const int kind : {int(PosViewReportsPageState::overview), int(PosViewReportsPageState::sales),
                               int(PosViewReportsPageState::staff), int(PosViewReportsPageState::voids)})
            QTest::addRow("reports page kind %d %s", kind, dark ? "dark" : "light")
                << QByteArray("PosViewReportsPage { anchors.fill: parent; pageState: preparedPage }") << kind << dark;
    }
}

// Builds the server first, then the page that reads from it, starts the load and waits for it to
// end before QML can see the page. Calling it again replaces both. Its checks return from this
// function only, not from the test that called it.
void TestReportsQml::preparePage(int kind)
{
    pageServer = std::make_unique<FakePosServer>();
    QVERIFY(pageServer->listen());
    pageServer->setReply("GET", docPath, FakeReply::json(200, mixDocument()));
    // Page 1 holds one order and any later page is empty, so a reader that pages until nothing
    // comes back will stop. The order echoes the status asked for, which lets one handler answer
    // the query for every status.
    pageServer->setHandler("GET", ordersPath, [](const RecordedRequest &r) {
        if (r.queryValue("page") != u"1")
            return FakeReply::json(200, QJsonObject{{"data", QJsonArray()}});
        return FakeReply::json(200, QJsonObject{
            {"data", QJsonArray{QJsonObject{{"id", 4}, {"total", 25}, {"status", r.queryValue("status")}}}},
            {"meta", QJsonObject{{"total", 3}}}});
    });
    pageServer->setReply("GET", ordersPath + "/4", FakeReply::json(200, QJsonObject{
        {"status_logs", QJsonArray{QJsonObject{{"user", QJsonObject{{"name", "Meera"}}}}}}}));
    prepared = std::make_unique<PosViewReportsPageState>();
    FakePosServer *server = pageServer.get();
    // The reader captures the bare server pointer and asks for its URL at each call, so the server
    // has to live as long as the page may still load.
    prepared->setSourceReader([server]() -> std::optional<PosReportSource> {
        PosReportSource s;
        s.serverUrl = server->url();
        s.session.token = QStringLiteral("t");
        return s;
    });
    prepared->selectKind(kind);
    QTRY_VERIFY(!prepared->loading());
    // The overview's six status counts are waited for on their own; the end of loading() is not
    // taken as a sign that they have arrived.
    if (kind == PosViewReportsPageState::overview)
        QTRY_COMPARE(prepared->statusCounts().size(), 6);
    engine->rootContext()->setContextProperty("preparedPage", prepared.get());
}

void TestReportsQml::loadsCleanly()
{
    QFETCH(QByteArray, qml);
    QFETCH(int, kind);
    QFETCH(bool, dark);
    if (kind >= 0)
        preparePage(kind);
    // The page was prepared above because its binding to preparedPage is evaluated while this
    // loads.
    expectCleanLoad("import \"qrc:/screens/reports\"\nimport \"qrc:/screens/shift\"\n" + qml, QSize(900, 1400), dark);
    // Only the overview rows go on to look for the charts; for the snippets, whose kind is -1, and
    // the other reports a load without warnings is the whole test.
    if (kind == PosViewReportsPageState::overview) {
        QVERIFY(find("trendChart") && find("trendChart")->isVisible());
        QVERIFY(find("statusRing") && find("statusRing")->isVisible());
        QVERIFY(find("shareDonut"));
    }
}

// Every report's chip shows its label whole, clear of the range button, on
// a wide page and a narrow one (the chips go on to a second line).
void TestReportsQml::kindChipsShowWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 900;
    QTest::newRow("narrow") << 600;
}

void TestReportsQml::kindChipsShowWhole()
{
    QFETCH(int, width);
    preparePage(PosViewReportsPageState::overview);
    QVERIFY(load("import \"qrc:/screens/reports\"\nPosViewReportsPage { anchors.fill: parent; pageState: preparedPage }",
                 QSize(width, 1400)));
    // Positions are measured only once the entrance animations have ended; before that the chips
    // and the button may still be moving.
    QVERIFY(atRest());
    QQuickItem *range = find("rangeButton");
    QVERIFY(range);
    // Taken in scene coordinates, the same space the chip rectangles are mapped to below, since
    // the two items need not share a parent.
    const qreal rangeLeft = range->mapToScene(QPointF()).x();
    // The chips are named by position, kindChip0 onwards, one for each label the page state
    // offers, so a new report kind is covered without a change here.
    for (int chipIndex = 0; chipIndex < prepared->kindLabels().size(); ++chipIndex) {
        QQuickItem *chip = find("kindChip" + QString::number(chipIndex));
        QVERIFY(chip && chip->isVisible());
        const QRectF shown = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
        // The limit holds for every chip whichever line it is on: one that wrapped to the second
        // line must also end left of the range button. The message gives the label and the
        // measured span.
        QVERIFY2(shown.left() >= 0 && shown.right() <= rangeLeft, qPrintable(prepared->kindLabels().at(chipIndex) + QStringLiteral(" %1..%2 of %3").arg(shown.left()).arg(shown.right()).arg(rangeLeft)));
        // The label must be the chip's first child, as `truncated` belongs to the Text item and
        // not to the chip around it.
        QVERIFY(!chip->childItems().first()->property("truncated").toBool());
    }
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// New series, another Mix tab and a Refresh leave the insights card (and
// the result it holds) where it was.
void TestReportsQml::insightsCardOutlivesNewFigures()
{
    preparePage(PosViewReportsPageState::overview);
    QVERIFY(load("import \"qrc:/screens/reports\"\nPosViewReportsPage { anchors.fill: parent; pageState: preparedPage }",
                 QSize(900, 1400)));
    // A QPointer turns null when the item is deleted, so a card destroyed and built again during
    // the changes below is caught even if the new one looks the same.
    QPointer<QQuickItem> card = find("salesInsightsCard");
    QVERIFY(card);
    QObject *insights = card->property("insights").value<QObject *>();
    // The result is put in directly, with no request to a server. The extra parentheses around the
    // map keep its commas from being read as separate macro arguments.
    QMetaObject::invokeMethod(insights, "showResult",
                              Q_ARG(QVariantMap, (QVariantMap{{"headline", QStringLiteral("Tea leads")}})));
    QVERIFY(insights->property("hasResult").toBool());

    // Three changes follow that could each make the page rebuild its contents: another tab, a new
    // series of two default days, and a full reload from the fake server.
    prepared->setMixTab(2);
    prepared->showPreview(PosViewReportsPageState::overview, *prepared->report(),
                          {PosDayRevenue{}, PosDayRevenue{}}, prepared->statusCounts());
    prepared->refresh();
    QTRY_VERIFY(!prepared->loading());
    QVERIFY(nextFrame()); // the screen drew the refreshed report
    // The pointer shows that the old card is still alive; the lookup after it shows that it is
    // also the card the page now holds, not a leftover beside a new one.
    QVERIFY(card);
    QCOMPARE(find("salesInsightsCard"), card.data());
    QVERIFY(insights->property("hasResult").toBool());
}

// The status card wears a donut and spaces its legend 14 px along a row and
// 8 px between rows; on the dark theme the insights card keeps its light
// look, its drop-down included (dark text on its white face).
void TestReportsQml::statusLegendAndInsightsLook()
{
    // The brightness is shared by the whole application, so it is set before the load and put back
    // to light at the end of the test.
    PosTheme::setBrightness(PosBrightness::dark);
    // Dark as the app shell makes it: the Material theme follows the app's.
    QVERIFY(load("import QtQuick.Controls.Material\nimport \"qrc:/screens/reports\"\n"
                 "Column { width: 200; Material.theme: Material.Dark\n"
                 "  PosStatusChartCard { width: 200; statuses: [{ label: 'Pending', count: 2, color: '#F5A524' },"
                 " { label: 'Ready', count: 3, color: '#22C55E' }, { label: 'Cancelled', count: 0, color: '#EF4444' }] }\n"
                 "  PosSalesInsightsCard { width: 200 } }",
                 QSize(200, 1200)));
    QVERIFY(atRest());
    QQuickItem *icon = find("reportCardIcon");
    QVERIFY(icon);
    QCOMPARE(icon->property("name").toString(), QStringLiteral("donut_large"));

    QQuickItem *legend = find("statusLegend");
    QVERIFY(legend);
    QList<QQuickItem *> entries;
    // The legend's children can include helpers that take no room, as a Repeater does; only
    // children with a width count as entries.
    for (QQuickItem *child : legend->childItems()) {
        if (child->width() > 0)
            entries << child;
    }
    QCOMPARE(entries.size(), 3);
    const auto drawn = [](QQuickItem *entry) { return entry->childItems().first(); }; // the dot and its label
    int rowGaps = 0;
    int entryGaps = 0;
    // Each entry is compared with the one before it: the same y means a neighbour in the row,
    // another y means a new row. The 1 is added because qFuzzyCompare is relative and unreliable
    // near 0, where the first row lies. Along a row the gap runs from the end of what is drawn, so
    // a dot and label ending at x = 60 put the next entry at 74.
    for (int i = 1; i < entries.size(); ++i) {
        QQuickItem *before = entries[i - 1];
        QQuickItem *after = entries[i];
        if (qFuzzyCompare(after->y() + 1, before->y() + 1)) {
            QCOMPARE(after->x() - (before->x() + drawn(before)->width()), 14.0);
            ++entryGaps;
        } else {
            QCOMPARE(after->y() - (before->y() + before->height()), 8.0);
            ++rowGaps;
        }
    }
    // Three entries give two neighbouring pairs, so one has to lie along a row and the other
    // across rows. Without this check a legend that fitted one line, or stacked every entry, would
    // leave one of the two gaps unmeasured.
    QVERIFY2(rowGaps > 0 && entryGaps > 0, "the legend should show both gaps at 200 px");

    QQuickItem *timeframe = find("insightsTimeframe");
    QVERIFY(timeframe);
    // For a Qt Quick control the contentItem is what draws the chosen value, so its colour is the
    // ink the user sees on the closed drop-down.
    QQuickItem *shown = timeframe->property("contentItem").value<QQuickItem *>();
    QVERIFY(shown);
    const QColor ink = shown->property("color").value<QColor>();
    // QColor's lightness runs from 0 to 255, so below 100 is clearly dark text; the light ink of a
    // dark theme would fail here.
    QVERIFY2(ink.lightness() < 100, qPrintable(ink.name()));
    PosTheme::setBrightness(PosBrightness::light);
}

void TestReportsQml::shiftDialogBarrierNeverCloses()
{
    Rig rig;
    rig.startSignedIn();
    QVERIFY(load("PosOverlayHost {}", QSize(1000, 800)));
    std::optional<bool> answer;
    // The lambda is kept in a named variable because its captures live in the lambda object and
    // not in the coroutine's frame; a temporary one would be gone by the time the dialog answers.
    auto run = [&]() -> QCoro::Task<void> {
        const bool got = co_await PosCloseShiftDialog::show(rig.controller.get());
        answer = got;
    };
    auto running = run();
    QTRY_VERIFY(find("closeShiftDialog"));
    QVERIFY(atRest()); // the dialog's entrance
    // The window's corner lies outside the dialog, so this press lands on the barrier.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(window, Qt::Key_Escape);
    // Pending events are run first, so that a dialog closing by mistake would have delivered its
    // answer before the check that there is none.
    QCoreApplication::processEvents();
    QVERIFY(!answer.has_value());
    QCOMPARE(PosOverlayPresenter::instance()->count(), 1);
    // The summary did not load: the close button stays off, Cancel answers false.
    QTRY_VERIFY(find("shiftSummaryError") && find("shiftSummaryError")->isVisible());
    click("shiftCancel");
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!*answer);
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// Typing a count through a decimal comma ("1,25", no amount yet) keeps the
// counted row and the variance banner, so the field never moves under the
// cashier's next click.
void TestReportsQml::closeShiftCountStaysPutWhileTyped()
{
    Rig rig;
    rig.startSignedIn();
    // The figures add up, 50 + 75.50 = 125.50, and the expected cash is what the dialog then fills
    // in as the count, shown with two decimals.
    rig.server.setReply("GET", summaryPath,
                        FakeReply::json(200, wrapped(QJsonObject{{"summary", QJsonObject{{"opening_float", 50},
                                                                                          {"cash_from_sales", 75.5},
                                                                                          {"expected_cash", 125.5}}}})));
    QVERIFY(load("PosOverlayHost {}", QSize(1366, 768)));
    auto closing = PosCloseShiftDialog::show(rig.controller.get());
    QQuickItem *counted = nullptr;
    // Keys go to whichever item has the focus, so typing must wait until the field has it. The
    // text is then waited for too, since it is filled in only after the summary has arrived.
    QTRY_VERIFY((counted = find("shiftCounted")) && counted->hasActiveFocus());
    QTRY_COMPARE(counted->property("text").toString(), QStringLiteral("125.50"));
    QQuickItem *banner = find("shiftVarianceBanner");
    QVERIFY(banner && banner->isVisible());
    // Within the dialog, as it may still be easing in.
    QQuickItem *dialog = find("closeShiftDialog");
    const qreal top = counted->mapToItem(dialog, QPointF()).y();
    // The position is compared after every key and not just at the end, so a jump caused by any
    // half-typed text, such as "1" or "1,", is caught.
    for (const char key : QByteArray("1,25")) {
        QTest::keyClick(window, key);
        QCoreApplication::processEvents();
        QCOMPARE(counted->mapToItem(dialog, QPointF()).y(), top);
    }
    // The typed text took the place of the filled-in 125.50 without any key to clear it first.
    QCOMPARE(counted->property("text").toString(), QStringLiteral("1,25"));
    QVERIFY(banner->isVisible());
    QVERIFY(find("shiftRow_counted"));
    // With no readable amount there is no difference to state, so the banner stays and shows a
    // dash in place of a figure.
    QCOMPARE(find("shiftVarianceText")->property("text").toString(), QString(QChar(0x2014)));
    click("shiftCancel");
    // Waits for the dialog's task to finish and takes its answer, which is false for Cancel.
    QVERIFY(!posWait(std::move(closing)));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// On a 768 px window a long summary pushes the count below the card's edge: the
// note that says why Close is off scrolls into view as it appears.
void TestReportsQml::closeShiftNoteComesIntoView()
{
    Rig rig;
    rig.startSignedIn();
    QJsonObject methods;
    // Eight methods with 2 orders of 20 each match the totals of 16 orders and 160 below, and 50 +
    // 20 of cash gives the expected 70. The number of methods matters: their rows are what make
    // the summary long enough to push the count down.
    for (const char *method : {"cash", "card", "upi", "wallet", "voucher", "bank", "cheque", "credit"})
        methods.insert(method, QJsonObject{{"count", 2}, {"total", 20}});
    rig.server.setReply("GET", summaryPath,
                        FakeReply::json(200, wrapped(QJsonObject{{"summary", QJsonObject{{"opening_float", 50},
                                                                                          {"orders_count", 16},
                                                                                          {"orders_total", 160},
                                                                                          {"cash_from_sales", 20},
                                                                                          {"expected_cash", 70},
                                                                                          {"payment_methods", methods}}}})));
    QVERIFY(load("PosOverlayHost {}", QSize(1366, 768)));
    auto closing = PosCloseShiftDialog::show(rig.controller.get());
    QQuickItem *counted = nullptr;
    QTRY_VERIFY((counted = find("shiftCounted")) && counted->hasActiveFocus());
    QTRY_COMPARE(counted->property("text").toString(), QStringLiteral("70.00"));
    // Empties the field before typing "1,", a text that is not an amount and so brings up the
    // note.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, '1');
    QTest::keyClick(window, ',');
    QQuickItem *note = nullptr;
    // Finding the note is not enough, since it may be present with no height; a height above 0
    // means it has begun to show.
    QTRY_VERIFY((note = find("shiftCountedNote")) && note->height() > 0);
    QQuickItem *footer = find("shiftCancel");
    QVERIFY(footer);
    // The Cancel button's top edge stands for the top of the footer. The note's lower edge must
    // end above it, as well as inside the 768 px window, or the footer would hide the text.
    const auto inView = [&] {
        const QRectF rect = note->mapRectToScene(QRectF(0, 0, note->width(), note->height()));
        return rect.bottom() <= footer->mapToScene(QPointF(0, 0)).y() && rect.bottom() <= 768;
    };
    // Tried repeatedly, because the scroll follows the note's appearance and needs time to get
    // there.
    QTRY_VERIFY(inView());
    click("shiftCancel");
    QVERIFY(!posWait(std::move(closing)));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The open-shift card of a register switched to from another mode leads back by its
// button, and by Escape while the float field holds the keys; without one, neither shows.
void TestReportsQml::shiftCardLeadsBack()
{
    // Each way back gets a freshly loaded card, so the single signal counted belongs to that press
    // alone.
    for (const bool byKey : {false, true}) {
        QQuickItem *card = load("import \"qrc:/screens/shift\"\n"
                                "ShiftOpenOverlay { anchors.fill: parent; backLabel: 'Back to Waiter / Captain' }",
                                QSize(390, 844));
        QVERIFY(card);
        // The signal is named as a string because the card is known here only as a QQuickItem,
        // which has no backRequested of its own to point to.
        QSignalSpy back(card, SIGNAL(backRequested()));
        QQuickItem *button = nullptr;
        // The button is aimed at by its position, so the card's entrance has to be over before the
        // click.
        QTRY_VERIFY((button = find("shiftOverlayBack")) && entrancesDone(card));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Back to Waiter / Captain"));
        QTRY_VERIFY(find("shiftAmount") && find("shiftAmount")->hasActiveFocus());
        if (byKey)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            click("shiftOverlayBack");
        QTRY_COMPARE(back.size(), 1);
        resetScreens();
    }
    QQuickItem *card = load("import \"qrc:/screens/shift\"\nShiftOpenOverlay { anchors.fill: parent }", QSize(390, 844));
    QSignalSpy back(card, SIGNAL(backRequested()));
    QTRY_VERIFY(find("shiftAmount") && find("shiftAmount")->hasActiveFocus());
    // Without a backLabel the button is not merely hidden: no item of that name exists. Escape is
    // then tried with the field focused, the same condition under which it led back above.
    QVERIFY(!find("shiftOverlayBack"));
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(back.size(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// A guest may be the one who leaves the token display: with a PIN set the
// register behind it opens only through the lock screen.
void TestReportsQml::leavingTheTokenDisplayLocksTheRegister()
{
    // The run without a PIN is the counterpart: it shows that the lock comes from the PIN and not
    // from leaving the display as such.
    for (const bool hasPin : {true, false}) {
        Rig rig;
        rig.startSignedIn({"access_pos"}, hasPin);
        QVERIFY(load("PosOverlayHost {}", QSize(1366, 768)));
        // Confirms the starting point, so that a locked phase found later can only have come about
        // while the display was open or being left.
        QCOMPARE(rig.controller->phase(), PosAppPhase::ready);
        auto leaving = CustomerDisplayPage::open(rig.controller.get());
        QTRY_VERIFY(find("exitButton"));
        click("exitButton");
        // The phase is read as soon as this task has finished, without further waiting: the lock
        // must already be in place by then, leaving no moment in which the register is open.
        posWait(std::move(leaving));
        QCOMPARE(rig.controller->phase(), hasPin ? PosAppPhase::locked : PosAppPhase::ready);
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        resetScreens();
    }
}

void TestReportsQml::openShiftFromTheDialog()
{
    Rig rig;
    // The register starts out blocked, and the server must say so before initialize() runs. The
    // answer is swapped for an unblocked one only just before the dialog's button is pressed.
    QJsonObject blocked = bootstrapJson({"access_pos"});
    blocked["pos_blocked"] = true;
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson({"access_pos"}, true));
    rig.answerBootstrap(blocked);
    PosController &controller = rig.make();
    posWait(controller.initialize());
    QVERIFY(load("PosOverlayHost {}", QSize(1000, 800)));
    std::optional<bool> answer;
    auto running = showOpenShiftDialog(&controller, &answer);
    QQuickItem *amount = nullptr;
    QTRY_VERIFY((amount = find("shiftAmount")));
    // The amount is focused with its "0" selected: typing replaces it.
    QTRY_VERIFY(amount->hasActiveFocus());
    for (const char key : QByteArray("12.345"))
        QTest::keyClick(window, key);
    // The last key of 12.345 is refused, not rounded: a third decimal would otherwise have given
    // 12.35. The same 12.34 must reach the server further down.
    QCOMPARE(amount->property("text").toString(), QStringLiteral("12.34"));
    QJsonObject open = bootstrapJson({"access_pos"});
    rig.server.setReply("POST", openPath, FakeReply::json(200, QJsonObject{{"shift", QJsonObject{{"id", 1}}}}));
    // Set before the click, because the controller reads the bootstrap again after the shift has
    // opened and must then find the register unblocked.
    rig.answerBootstrap(open);
    click("shiftAction");
    QTRY_VERIFY(answer.has_value());
    QVERIFY(*answer);
    QCOMPARE(rig.server.requestsTo("POST", openPath).first().jsonBody().value("opening_float").toDouble(), 12.34);
    // The dialog's answer alone would not show this: the controller has to have taken over the new
    // bootstrap as well.
    QVERIFY(!controller.bootstrap()->posBlocked);
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// Refused because another register opened the branch's shift: the dialog
// closes over the open shift, and the refusal stays on screen to be read.
void TestReportsQml::aRefusedOpenShiftDialogCloses()
{
    Rig rig;
    rig.startSignedIn();
    PosController &controller = *rig.controller;
    QVERIFY(load("PosOverlayHost {}", QSize(1000, 800)));
    std::optional<bool> answer;
    auto running = showOpenShiftDialog(&controller, &answer);
    QQuickItem *amount = nullptr;
    QTRY_VERIFY((amount = find("shiftAmount")) && amount->hasActiveFocus());
    for (const char key : QByteArray("50"))
        QTest::keyClick(window, key);
    // The other register's shift appears on the server only after this dialog is open, so the app
    // still believes that there is none when the button is pressed.
    QJsonObject openElsewhere = bootstrapJson({"access_pos"});
    openElsewhere["current_shift"] = QJsonObject{{"id", 5}, {"opening_float", 200}};
    rig.answerBootstrap(openElsewhere);
    rig.server.setReply("POST", openPath,
                        FakeReply::json(422, QJsonObject{{"message", "A shift is already open at this branch."}}));
    // Created just before the click, so that it records only the toasts this attempt brings up.
    ToastRecorder toasts;
    click("shiftAction");
    QTRY_VERIFY(answer.has_value());
    // False although a shift is now open: the answer tells whether this register's own attempt
    // went through. The controller's current shift, checked below, shows that the refusal led to a
    // fresh read.
    QVERIFY(!*answer);
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY(controller.bootstrap()->currentShift);
    // More than the server's own message: it adds that the typed float, 50 shown as $50.00, was
    // not stored, which the cashier could not know otherwise.
    const QString notice = QStringLiteral("A shift is already open at this branch; the float of $50.00 was not recorded.");
    QCOMPARE(toasts.errors(), QStringList{notice});
    QVERIFY(PosToastHost::instance()->showing());
    QCOMPARE(PosToastHost::instance()->message(), notice);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestReportsQml::dayEndListPrintsOneAtATime()
{
    QVERIFY(load("PosOverlayHost {}", QSize(1280, 800)));
    HeldPrint held;
    bool closed = false;
    // Both callbacks refer to locals of this test, which is sound because the test waits for the
    // sheet to close before it returns.
    DayEndReportsSheet::show([&held](QString type) { return heldPrint(&held, std::move(type)); },
                             [&closed] { closed = true; });
    QTRY_VERIFY(find("print_item"));
    // Each type draws its own symbol: a name without an icon file draws nothing.
    const QList<std::pair<QString, QString>> symbols{
        {"summary", "dashboard"}, {"consolidated", "payments"}, {"item", "list"}, {"category", "folder_open"},
        {"order_type", "restaurant"}, {"channel", "storefront"}, {"tax", "local_offer"}};
    for (const auto &[key, icon] : symbols) {
        QQuickItem *tile = find("reportIcon_" + key);
        QVERIFY2(tile, qPrintable(key));
        QCOMPARE(tile->property("name").toString(), icon);
        QVERIFY2(!PosIconItem::svgFor(icon, Qt::black).isEmpty(), qPrintable(icon));
    }
    QVERIFY(atRest());
    click("print_item");
    // A second tap (on its card, the button now a spinner) and a tap on another wait.
    click("report_item");
    click("print_summary");
    click("report_tax");
    QCOMPARE(held.asked, QStringList{"item"});
    // Closing is barred as long as a print is under way.
    QVERIFY(!find("dayEndClose")->isEnabled());
    // A failing print: the list stays, every entry usable again.
    held.outcome = false;
    // Resumes the held print, which reads the outcome set above and throws; the sheet has to catch
    // that and free its buttons.
    emit held.settled();
    QTRY_VERIFY(find("dayEndClose")->isEnabled());
    QVERIFY(!closed);
    click("print_summary");
    // No wait is needed: the click runs the print up to its first suspension, by which time the
    // type is on the list.
    QCOMPARE(held.asked, (QStringList{"item", "summary"}));
    held.outcome = true;
    emit held.settled();
    // A successful print closes the sheet by itself, with no press on its close button.
    QTRY_VERIFY(closed);
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestReportsQml::handheldTabKeepsBothModes()
{
    QQuickItem *tab = load("import \"qrc:/screens/reports\"\nPosMobileReportsPage { anchors.fill: parent }", QSize(900, 800));
    QVERIFY(tab);
    QQuickItem *view = find("mobileViewPage");
    QVERIFY(view && view->isVisible());
    auto *page = qobject_cast<PosViewReportsPageState *>(view->property("pageState").value<QObject *>());
    QVERIFY(page);
    // A report and a range chosen by hand, which a page built anew on the way back from the print
    // list would lose.
    page->selectKind(PosViewReportsPageState::tax);
    page->applyPreset("last7");
    click("mode_print");
    QTRY_VERIFY(find("mobilePrintList")->isVisible());
    QVERIFY(!view->isVisible());
    click("mode_view");
    QTRY_VERIFY(view->isVisible());
    // The same item as before, so the mode switch hides the view and does not recreate it.
    QCOMPARE(find("mobileViewPage"), view);
    QCOMPARE(page->kind(), int(PosViewReportsPageState::tax));
    QCOMPARE(page->rangeLabel(), QStringLiteral("7 days"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestReportsQml::insightsAskAfterTheCookie()
{
    Rig rig;
    rig.startSignedIn();
    rig.server.setReply("GET", "/sanctum/csrf-cookie",
                        FakeReply::raw(204).withHeader("Set-Cookie", "XSRF-TOKEN=abc; Path=/"));
    // The answer mixes good entries with ones to be dropped: a time-frame label of one space, a
    // section that is a string and no object, and a bullet of two spaces.
    rig.server.setReply("POST", "/ai/insights/generate", FakeReply::json(200, QJsonObject{{"report", QJsonObject{
        {"stats", QJsonObject{{"orders", 42}, {"revenue", 8123.3}, {"timeframe_label", " "}}},
        {"sections", QJsonArray{QStringLiteral("skipped"),
                                QJsonObject{{"title", "Menu"}, {"bullets", QJsonArray{"  ", "Tea sells"}}}}}}}}));
    engine->rootContext()->setContextProperty("rigController", rig.controller.get());
    QVERIFY(load("import \"qrc:/screens/reports\"\nPosSalesInsightsCard { width: 420; controller: rigController }",
                 QSize(500, 900)));
    QQuickItem *card = find("salesInsightsCard");
    QObject *insights = card->property("insights").value<QObject *>();
    // The third choice, which must reach the server as "year", checked in the request's body
    // below.
    insights->setProperty("timeframeIndex", 2);
    click("insightsGenerate");
    QTRY_VERIFY(insights->property("hasResult").toBool());
    const QList<RecordedRequest> requests = rig.server.requests();
    // An index of -1 means the request was not seen. The cookie needs its own check, since post >
    // cookie would hold even if the cookie had never been asked for.
    int cookie = -1, post = -1;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests[i].path == "/sanctum/csrf-cookie")
            cookie = i;
        if (requests[i].path == "/ai/insights/generate")
            post = i;
    }
    QVERIFY(cookie >= 0 && post > cookie);
    QCOMPARE(requests[post].jsonBody().value("timeframe").toString(), QStringLiteral("year"));
    // Only the cookie's value goes into the header, without the "Path=/" that followed it.
    QCOMPARE(requests[post].header("X-XSRF-TOKEN"), QByteArray("abc"));
    QStringList stats;
    // Label and value are joined into one text, so a single comparison covers the order, the
    // wording and the absence of the blank label.
    for (const QVariant &s : insights->property("stats").toList())
        stats << s.toMap().value("label").toString() + "=" + s.toMap().value("value").toString();
    // The number's own text: neither money formatting nor the double's seventeen digits.
    QCOMPARE(stats, (QStringList{"Orders=42", "Revenue=8123.3"}));
    const QVariantList sections = insights->property("sections").toList();
    QCOMPARE(sections.size(), 1);
    // The second element keeps its position: the amber style.
    QCOMPARE(sections.first().toMap().value("style").toInt(), 1);
    QCOMPARE(sections.first().toMap().value("bullets").toStringList(), QStringList{"Tea sells"});
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// A refusal shows the server's own message, while a time-out and a lost connection share one
// general text, and without a session the card says so.
void TestReportsQml::insightsFailures_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("error");
    QTest::newRow("not signed in") << "signedOut" << "Not signed in";
    QTest::newRow("server refusal") << "refused" << "Insights are off for this plan.";
    QTest::newRow("time-out") << "silent" << "Insights could not be generated. Try again.";
    QTest::newRow("network failure") << "dropped" << "Insights could not be generated. Try again.";
}

void TestReportsQml::insightsFailures()
{
    QFETCH(QString, mode);
    QFETCH(QString, error);
    Rig rig;
    if (mode != u"signedOut")
        rig.startSignedIn();
    else
        rig.make();
    // These replies are set up for the signed-out row as well, whose request would meet a dropped
    // connection; its expected text differs from the one for network failures, so the two cannot
    // be confused.
    rig.server.setReply("GET", "/sanctum/csrf-cookie", FakeReply::raw(204).withHeader("Set-Cookie", "XSRF-TOKEN=t"));
    if (mode == u"refused")
        rig.server.setReply("POST", "/ai/insights/generate",
                            FakeReply::json(422, QJsonObject{{"message", "Insights are off for this plan."}}));
    else if (mode == u"silent")
        rig.server.setReply("POST", "/ai/insights/generate", FakeReply::unanswered());
    else
        rig.server.setReply("POST", "/ai/insights/generate", FakeReply::droppedConnection());
    // The 120 s wait becomes 600 ms only where the wait itself is tested: a loaded
    // machine must not turn a prompt refusal into a time-out.
    if (mode == u"silent")
        PosApi::setTimeScaleForTesting(0.005);
    engine->rootContext()->setContextProperty("rigController", rig.controller.get());
    QVERIFY(load("import \"qrc:/screens/reports\"\nPosSalesInsightsCard { width: 420; controller: rigController }",
                 QSize(500, 900)));
    QObject *insights = find("salesInsightsCard")->property("insights").value<QObject *>();
    click("insightsGenerate");
    // The second press comes while the first request may still be running, to show that it does
    // not start another.
    click("insightsGenerate");
    // The limit is raised above Qt Test's usual 5 s to leave room for the slower failures on a
    // busy machine; the wait ends as soon as the card stops generating.
    QTRY_VERIFY_WITH_TIMEOUT(!insights->property("generating").toBool(), 15000);
    QCOMPARE(insights->property("errorText").toString(), error);
    // One request for two presses (a dropped connection is sent again by the transport itself).
    if (mode != u"dropped")
        QVERIFY(rig.server.requestsTo("POST", "/ai/insights/generate").size() <= 1);
    // The scale is static and would shorten the waits of whatever runs next, so it goes back to
    // normal here.
    PosApi::setTimeScaleForTesting(1.0);
}

// The include after this line is needed because HeldPrint and the test class declare Q_OBJECT in a
// .cpp file; without it their meta-object code would not be linked in.
QTEST_MAIN(TestReportsQml)
#include "tst_reports_qml.moc"
