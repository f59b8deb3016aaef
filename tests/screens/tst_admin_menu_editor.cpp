// The menu editor's states offscreen: rules by tables, then the screens over a
// real back-office controller against the loopback server.
#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/admin/admin_menu_rules.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/admin/admin_photo_camera.h"
#include "screens/payment/sheet_await.h"
#include "services/pos_user_facing_error.h"
#include "support/toast_recorder.h"

#include <QQuickItem>
#include <QScopeGuard>

using namespace ctl_fixture;

namespace {

// Kept in one place because the scripted replies and the request counts both go through it by way
// of p(); a path spelled differently in the two would leave a count at 0 while the reply was
// served.
const QByteArray admin = "/api/v1/pos/admin";

// Takes the path with its own leading slash, since the two parts are only joined: p("/menu") gives
// /api/v1/pos/admin/menu.
QByteArray p(const char *path)
{
    return admin + path;
}

// Malformed text, or text whose top level is an array, comes back as an empty object and not as an
// error, so a typo in a test's JSON shows up later as missing categories, groups or names.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Two categories with items, a third without; two slots, one modifier group.
QJsonObject menuJson()
{
    // The words matter to the search tests: "tea" is the name of item 10 and stands in the
    // description of item 20, "chai" only in the description of item 10, "hot" only in that of
    // category 1. Lassi being unavailable and Mains inactive give the summary its "1 unavailable"
    // and "1 inactive". Changing a text or a flag here moves those counts.
    return parse(R"({
      "categories":[
        {"id":1,"name":"Drinks","description":"Cold and hot","items":[
          {"id":10,"name":"Tea","price":2,"description":"Masala chai","time_slot_ids":[7]},
          {"id":11,"name":"Lassi","price":3.5,"is_available":false,"modifier_ids":[5]}]},
        {"id":2,"name":"Mains","is_active":false,"items":[
          {"id":20,"name":"Biryani","price":12,"description":"Rice with tea leaves"}]},
        {"id":3,"name":"Desserts","items":[]}],
      "time_slots":[{"id":7,"name":"Lunch","start_time":"11:00","end_time":"15:00"},
                    {"id":8,"name":"Dinner","start_time":"18:00","end_time":"23:00"}],
      "modifiers":[{"id":5,"name":"Size","is_required":true,"min_selections":1,"max_selections":1,
                    "options":[{"id":51,"name":"Small","price_adjustment":0},{"id":52,"name":"Large","price_adjustment":1.5}]}]
    })");
}

// Parses afresh on each call, so a test may add to or change its own copy without the next test
// seeing it.
AdminMenuPayload payload()
{
    return AdminMenuPayload::fromJson(menuJson());
}

// Keeps the list's order, so comparing the result checks the sequence of the categories as well as
// which ones are there.
QList<qint64> idsOf(const QList<AdminMenuCategory> &categories)
{
    QList<qint64> ids;
    for (const AdminMenuCategory &c : categories)
        ids << c.id;
    return ids;
}

QList<qint64> itemIdsOf(const QList<AdminMenuItem> &items)
{
    QList<qint64> ids;
    for (const AdminMenuItem &i : items)
        ids << i.id;
    return ids;
}

// A body that is not JSON, such as a multipart upload, reads as an empty object here; use it only
// for requests known to carry JSON.
QJsonObject jsonOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Answers for the web routes outside the admin prefix, the CSRF cookie and the image generator.
// The cookie's value is percent-encoded, tok%3D1 for tok=1, as such tokens travel in a cookie.
FakeReply webReply(const QJsonObject &body)
{
    FakeReply reply = FakeReply::json(200, body);
    reply.withHeader("Set-Cookie", "XSRF-TOKEN=tok%3D1; path=/");
    return reply;
}

// Encodes a real picture in memory instead of using made-up bytes. The photo test serves the same
// bytes once inside a data: URL and once as a download, then compares the form's image with them
// byte for byte.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Leaves out manage_menu_items. By the capabilities table this set can manage items but not open
// an existing one for editing, so tests that edit an item through the screen list their
// permissions themselves.
const QStringList manager{"access_pos", "view_menu", "manage_menu"};

// Scripted webcams: each open waits until the test lets it finish.
class ScriptedCamera : public MenuCameraController
{
public:
    // Borrowed from the source that made the camera. ScriptedSource::open() sets it before the
    // camera is handed out, and release() counts through it without a null check, so a camera made
    // by hand needs it set first.
    int *released = nullptr;
    // Read only after the gate has opened, so a test may set it on a camera already in use, as
    // long as it does so before it emits arrived().
    bool captureFails = false;
    // The test ends a capture by emitting arrived() on this. A signal is not remembered: emitted
    // before capture() waits for it, it is lost and the capture stays open.
    std::shared_ptr<PosSheetAnswer> captureGate = std::make_shared<PosSheetAnswer>();
    QObject *previewSession() const override { return nullptr; }
    QCoro::Task<PosMemoryFile> capture() override
    {
        // The coroutine's own copy keeps the awaited object alive for as long as the capture is
        // suspended.
        auto gate = captureGate;
        co_await qCoro(gate.get(), &PosSheetAnswer::arrived);
        if (captureFails)
            throw MenuCameraError(QStringLiteral("Capture"));
        co_return PosMemoryFile{"JPEG", "webcam.jpg", "image/jpeg"};
    }
    // Counts calls, not cameras, so releasing one camera twice shows as a number too high. A QCoro
    // task runs at once up to its first suspension, and this one has none, so the count has risen
    // by the time the call returns.
    QCoro::Task<void> release() override
    {
        ++*released;
        co_return;
    }
};

// Records what the camera dialog asks of the platform and decides when it gets an answer. While
// gated is on, each open() adds one entry to opened, made and gates, so the same index means the
// same open in all three; with it off, gates stops growing while the other two go on.
class ScriptedSource : public MenuCameraSource
{
public:
    // Only the number of entries shows in the dialog's labels: three names give "Camera 1" to
    // "Camera 3", whatever the names are.
    QStringList names;
    // Counts how often the list of cameras was asked for, which tells a Retry that asks the
    // platform again from one that reuses the old answer.
    int listed = 0;
    // One total over the cameras this source has made, since open() gives them a pointer to it.
    int released = 0;
    QList<int> opened; // camera index of every open asked for
    QList<std::shared_ptr<PosSheetAnswer>> gates;
    // Holds on to cameras the dialog has already let go, so a test can still compare them or open
    // their capture gate.
    QList<std::shared_ptr<ScriptedCamera>> made;
    // Looked at once per open(): switching it off lets later opens finish at once but does not
    // free those already waiting at their gate.
    bool gated = false;

    QCoro::Task<QStringList> cameras() override
    {
        ++listed;
        co_return names;
    }
    QCoro::Task<std::shared_ptr<MenuCameraController>> open(int index) override
    {
        opened << index;
        auto camera = std::make_shared<ScriptedCamera>();
        camera->released = &released;
        // Recorded before the wait, so a camera whose open has not finished is already in the
        // list.
        made << camera;
        if (gated) {
            // A gate of its own for this open, so a test can answer several pending opens
            // separately and as late as it likes.
            auto gate = std::make_shared<PosSheetAnswer>();
            gates << gate;
            co_await qCoro(gate.get(), &PosSheetAnswer::arrived);
        }
        co_return camera;
    }
};

} // namespace

// The screen tests share one pattern. They script replies in a Rig, sign in, build a
// PosAdminController on the rig's api and controller, and hand the page a Neighbours object whose
// functions take the place of its dialogs. Then start() loads the menu and QTRY waits for it. What
// the page did is read back from the requests the server recorded and from the state's own texts.
// The form tests pass a null controller where nothing is to be sent.
class TestAdminMenuEditor : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The menu cache outlives a controller and serves the
    // next one made, as the import test relies on, so without the reset a test could start from
    // the menu of the one before.
    void init() { PosAdminController::resetMenuCacheForTesting(); }

    // Qt Test pairs the slots by name: the one ending in _data fills a table, then its partner
    // runs once for each row.
    void pickerOptions_data();
    void pickerOptions();
    void pickerTapsMoveReselectedIdsToTheEnd();
    void rulesLabel_data();
    void rulesLabel();
    void numberReading();
    void listPriceOfSizedItems_data();
    void listPriceOfSizedItems();
    void guideLayout_data();
    void guideLayout();
    void searchesSelectionAndSummary();
    void bodiesAndModifierForm();

    void capabilities_data();
    void capabilities();
    void editorLoadsFailsRetriesAndShowsTheGuide();
    void editorSavesDeletesTogglesAndDrags();
    void itemFormChecksAndStartValues();
    void sizedItemFormTakesNoPrice();
    void itemOfAnotherItemsNameAsksFirst_data();
    void itemOfAnotherItemsNameAsksFirst();
    void reorderScreenSendsWholeListsAndRebuilds();
    void modifiersScreenSearchWritesAndRetry();
    void modifierSaveKeepsWhatChangedOnTheServer_data();
    void modifierSaveKeepsWhatChangedOnTheServer();
    void modifierFormOutlivesAFailedSave();
    void menuFormsOutliveAFailedSave();
    void unreachableBannerGoesWhenTheServerAnswers();
    void pagesSayAFailedRefreshAndLoseTheBannerByThemselves_data();
    void pagesSayAFailedRefreshAndLoseTheBannerByThemselves();
    void itemFormAsksBeforeDroppingWhatWasTyped();
    void modifiersPageShowsTheMenuAfterAnImport();
    void menuPagesRedrawWhenTheLanguageChanges();
    void modifierRulesNoGuestCanMeetAreRefused_data();
    void modifierRulesNoGuestCanMeetAreRefused();

    void picturesAreScaledToJpeg();
    void photoPickGenerateAndClosedForms();
    void webcamTicketsLifecycleAndNoCamera();
    void webcamThatNeverStartsEndsTheWait();
};

// Day numbers are looked up one by one: 1 is Mon, 3 Wed and 5 Fri. Only an empty list is read as
// every day.
void TestAdminMenuEditor::pickerOptions_data()
{
    QTest::addColumn<QJsonArray>("days");
    QTest::addColumn<QString>("detail");
    QTest::newRow("every day") << QJsonArray{} << "09:00 – 17:00 · Every day";
    QTest::newRow("in order") << QJsonArray{1, 3, 5} << "09:00 – 17:00 · Mon, Wed, Fri";
    // The days are shown in the order they are stored, not sorted into the week: 5, 1 gives "Fri,
    // Mon".
    QTest::newRow("stored order") << QJsonArray{5, 1} << "09:00 – 17:00 · Fri, Mon";
    // 7 names no day and is left out. The list is still not empty, so the text ends after the
    // separator and does not turn into "Every day".
    QTest::newRow("out of range") << QJsonArray{7} << "09:00 – 17:00 · ";
}

// Only the time slot part depends on the row; the checks of modifier groups further down are the
// same each time.
void TestAdminMenuEditor::pickerOptions()
{
    QFETCH(QJsonArray, days);
    QFETCH(QString, detail);
    const AdminMenuTimeSlot slot = AdminMenuTimeSlot::fromJson(QJsonObject{
        {"id", 4}, {"name", "Day"}, {"start_time", "09:00"}, {"end_time", "17:00"}, {"days_of_week", days}, {"is_live", true}});
    const AdminMenuPickerOption option = AdminMenuPickerOption::fromTimeSlot(slot);
    QCOMPARE(option.detail, detail);
    QVERIFY(option.live);

    // Modifier groups: blank names count but are not listed; never live.
    const auto group = [](const char *json) { return AdminMenuPickerOption::fromModifier(AdminMenuModifier::fromJson(parse(json))); };
    // Three options are counted though one has an empty name, and the two that are listed lose
    // their outer blanks: " Small" and "Large " become "Small, Large".
    QCOMPARE(group(R"({"id":1,"name":"S","options":[{"name":" Small"},{"name":""},{"name":"Large "}]})").detail,
             QStringLiteral("Optional · 3 options\nOptions: Small, Large"));
    QCOMPARE(group(R"({"id":1,"name":"S","is_required":true,"options":[{"name":"Regular"}]})").detail,
             QStringLiteral("Required · 1 option\nOptions: Regular"));
    // With no options the second line is missing altogether, not left as an empty "Options:".
    QCOMPARE(group(R"({"id":1,"name":"S"})").detail, QStringLiteral("Optional · 0 options"));
    QVERIFY(!group(R"({"id":1,"name":"S"})").live);
}

// The ids keep the order in which they were tapped. Starting from 99, tapping 1 and 2 appends
// them, tapping 1 again takes it out and leaves 99, 2, and a further tap puts it behind 2: 99, 2,
// 1.
void TestAdminMenuEditor::pickerTapsMoveReselectedIdsToTheEnd()
{
    QList<qint64> selected{99}; // a slot deleted on the server stays
    QList<QList<qint64>> seen;
    for (const qint64 id : {1, 2, 1, 1}) {
        selected = AdminMenuPickerOption::tap(selected, id);
        seen << selected;
    }
    QCOMPARE(seen, (QList<QList<qint64>>{{99, 1}, {99, 1, 2}, {99, 2}, {99, 2, 1}}));
}

// The maximum decides first where the two limits disagree. The rows with a minimum above the
// maximum therefore carry a label that speaks only of the maximum.
void TestAdminMenuEditor::rulesLabel_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max"); // -1: none
    QTest::addColumn<QString>("label");
    QTest::newRow("required one") << true << 1 << 1 << "Required · Pick one";
    QTest::newRow("any") << false << 0 << -1 << "Pick any";
    // "Required" comes from the flag alone: a minimum of 2 without the flag gets no such prefix.
    QTest::newRow("at least") << false << 2 << -1 << "Pick at least 2";
    QTest::newRow("exactly") << true << 2 << 2 << "Required · Pick exactly 2";
    QTest::newRow("up to") << false << 0 << 3 << "Pick up to 3";
    // Minimum 3 with maximum 2: the minimum cannot be met and is not mentioned, so the label is
    // "Pick up to 2".
    QTest::newRow("min above max") << false << 3 << 2 << "Pick up to 2";
    // A maximum of 0 reads like no maximum at all, not as "up to 0".
    QTest::newRow("max zero") << false << 0 << 0 << "Pick any";
    // A maximum of 1 gives "Pick one" even under a minimum of 3, where the general form would have
    // been "Pick up to 1".
    QTest::newRow("min 3 max 1") << false << 3 << 1 << "Pick one";
}

void TestAdminMenuEditor::rulesLabel()
{
    QFETCH(bool, required);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, label);
    // The table's -1 becomes an empty optional here; 0 is passed on as a real maximum, which is
    // what the "max zero" row needs.
    QCOMPARE(admin_menu::rulesLabel(required, min, max < 0 ? std::nullopt : std::optional<qint64>(max)), label);
}

// Covers both directions, text to number and number to text. The readers answer with an empty
// optional when a text is no number, which lets a form tell "unreadable" from a typed 0.
void TestAdminMenuEditor::numberReading()
{
    using namespace admin_menu;
    // Outer blanks are ignored.
    QCOMPARE(parsePrice(" 12.5 "), std::optional<double>(12.5));
    // No exponent: "1e3" is no price of 1000, as in every money field.
    for (const char *refused : {"12,5", "nan", "inf", "Infinity", "1e999", "1e3", "2E2", "", "abc"})
        QVERIFY2(!parsePrice(QString::fromLatin1(refused)), refused);
    // Pasted with commas grouping thousands, a price or adjustment is read whole.
    QCOMPARE(parsePrice("1,250.50"), std::optional<double>(1250.5));
    // Each comma is followed by three digits here. "12,5" in the list above is refused because its
    // comma is not, and it is not taken for a decimal comma either.
    QCOMPARE(parsePrice("12,500,000"), std::optional<double>(12500000));
    QCOMPARE(parseAdjustment("1.5"), std::optional<double>(1.5));
    // Unlike a price, an adjustment may carry a sign, since an option can add to the item's price
    // or lower it.
    QCOMPARE(parseAdjustment("+2"), std::optional<double>(2.0));
    QCOMPARE(parseAdjustment("-0.5"), std::optional<double>(-0.5));
    QCOMPARE(parseAdjustment("-1,250.50"), std::optional<double>(-1250.5));
    // A blank adjustment means no adjustment and reads as 0, whereas an empty price is among the
    // texts parsePrice refuses.
    QCOMPARE(parseAdjustment("  "), std::optional<double>(0.0));
    // Unreadable is refused, never read as 0.
    for (const char *refused : {"1,5", "1,25", "nan", "1e999", "1e3", "-2e2", "1.2.3", "--1", "abc"})
        QVERIFY2(!parseAdjustment(QString::fromLatin1(refused)), refused);
    QCOMPARE(parseWhole("abc"), std::nullopt);
    QCOMPARE(parseWhole(" +3 "), std::optional<qint64>(3));
    // A price is written with two decimals. An adjustment is written differently: 0 as "0",
    // another whole number with one decimal ("2.0"), and a fraction with the digits it has
    // ("-0.75").
    QCOMPARE(priceText(7), QStringLiteral("7.00"));
    QCOMPARE(adjustmentText(0), QStringLiteral("0"));
    QCOMPARE(adjustmentText(2), QStringLiteral("2.0"));
    QCOMPARE(adjustmentText(1.5), QStringLiteral("1.5"));
    QCOMPARE(adjustmentText(-0.75), QStringLiteral("-0.75"));
}

// With sizes on sale the list shows the lowest of their prices after "From". In the "sizes" row
// that is the second entry, whose price arrives as the string "10" and still has to be compared as
// a number with 14.
void TestAdminMenuEditor::listPriceOfSizedItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("price");
    QTest::newRow("no sizes") << R"({"id":1,"name":"Tea","price":2})" << "$2.00";
    // The register never charges the item's own 11.00 once it has sizes.
    QTest::newRow("sizes") << R"({"id":2,"name":"Margherita","price":11,"variants":[{"id":3,"name":"14 inch","price":14},{"id":4,"name":"10 inch","price":"10"}]})"
                           << "From $10.00";
    // A size switched off is not sold: the list starts from the cheapest size on sale.
    QTest::newRow("cheapest size off") << R"({"id":6,"name":"Margherita","price":11,"variants":[{"name":"S","price":8,"is_available":false},{"name":"L","price":12}]})"
                                       << "From $12.00";
    // The only size has no price to read, so nothing can follow "From" and the item's own 4 is
    // shown plainly.
    QTest::newRow("size without a readable price") << R"({"id":5,"name":"Soup","price":4,"variants":[{"name":"Bowl"}]})"
                                                   << "$4.00";
}

void TestAdminMenuEditor::listPriceOfSizedItems()
{
    QFETCH(QString, item);
    QFETCH(QString, price);
    const AdminMenuItem read = AdminMenuItem::fromJson(QJsonDocument::fromJson(item.toUtf8()).object());
    QCOMPARE(admin_menu::listPrice(read, QStringLiteral("USD")), price);
}

// The widths sit on both sides of each change in columns, 649/650 and 1049/1050. What is left for
// the cards is the width less 40 with one column, 60 with two and 92 with four, shared equally:
// (650 - 60) / 2 = 295 and (1050 - 92) / 4 = 239.5.
void TestAdminMenuEditor::guideLayout_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("cardWidth");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<qreal>("cardHeight");
    QTest::newRow("649") << 649.0 << 1 << 609.0 << false << 510.0;
    QTest::newRow("650") << 650.0 << 2 << 295.0 << false << 510.0;
    QTest::newRow("1049") << 1049.0 << 2 << 494.5 << false << 510.0;
    QTest::newRow("1050") << 1050.0 << 4 << 239.5 << false << 510.0;
    QTest::newRow("1100") << 1100.0 << 4 << 252.0 << false << 510.0;
    // The compact form takes 60 off the card, 510 to 450, which is the same 60 its top part loses,
    // 160 to 100.
    QTest::newRow("1400") << 1400.0 << 4 << 327.0 << true << 450.0;
}

void TestAdminMenuEditor::guideLayout()
{
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QFETCH(qreal, cardWidth);
    QFETCH(bool, compact);
    QFETCH(qreal, cardHeight);
    const admin_menu::GuideLayout g = admin_menu::guideLayout(width);
    QCOMPARE(g.columns, columns);
    QCOMPARE(g.cardWidth, cardWidth);
    QCOMPARE(g.compact, compact);
    QCOMPARE(g.cardHeight, cardHeight);
    // Follows from compact alone in each row, so it has no column of its own in the table.
    QCOMPARE(g.topHeight, compact ? 100.0 : 160.0);
    // The second argument scales the card's height: 510 becomes 765 at 1.5, and the compact 450
    // becomes 675.
    QCOMPARE(admin_menu::guideLayout(width, 1.5).cardHeight, cardHeight * 1.5);
}

// Goes from the handheld search, where one text is matched against categories and items alike, to
// the desktop's two separate searches, and ends with selection, schedule labels and drops. Blocks
// share only the fixture menu in all.
void TestAdminMenuEditor::searchesSelectionAndSummary()
{
    using namespace admin_menu;
    const QList<AdminMenuCategory> all = payload().categories;
    // A description-only match keeps its category with just that item; both counts 1.
    const QList<AdminMenuCategory> chai = handheldFilter(all, "  CHAI ");
    // The query is trimmed and compared without regard to case, so "  CHAI " finds "Masala chai".
    QCOMPARE(idsOf(chai), (QList<qint64>{1}));
    QCOMPARE(itemIdsOf(chai.first().items), (QList<qint64>{10}));
    QCOMPARE(summary(all, "chai"), QStringLiteral("Showing 1 category · 1 item"));
    // "tea" is found in the name of item 10 and in the description of item 20, which lie in
    // different categories, hence two of each.
    QCOMPARE(summary(all, "tea"), QStringLiteral("Showing 2 categories · 2 items"));
    {
        // A catalogue written for the bare-number key reads whole, a count of
        // one included; once it translates the count key too, that one wins.
        PosTranslationStore &store = PosTranslationStore::instance();
        // Starts with only the older key, which has places for bare numbers. The block then adds
        // keys step by step and takes one summary after each step, to pin when the newer wording
        // takes over.
        PosTextCatalog es{{QStringLiteral("adminMenuShowing"),
                           QStringLiteral("Mostrando {cats} categorías · {items} artículos")}};
        store.replaceCatalogs({{QStringLiteral("es"), es}});
        store.setActiveLocale(QStringLiteral("es"));
        const QString plural = summary(all, "tea");
        // One category and one item still come out with the plural words, because the older text
        // has no other form to offer.
        const QString single = summary(all, "chai");
        // The count key without its count-one texts: still one language.
        es.insert(QStringLiteral("adminMenuShowingCounts"), QStringLiteral("Se ven {cats} · {items}"));
        // The catalogue is copied when it is passed in, so each insert into es needs another
        // replaceCatalogs() before the next summary can show it.
        store.replaceCatalogs({{QStringLiteral("es"), es}});
        // The new frame is present but the words for counts are not, so the older text is used
        // whole rather than a Spanish frame around English counts.
        const QString frameOnly = summary(all, "chai");
        es.insert(QStringLiteral("adminMenuCategoryCount"), QStringLiteral("{n} categorías"));
        es.insert(QStringLiteral("adminMenuItemCount"), QStringLiteral("{n} artículos"));
        store.replaceCatalogs({{QStringLiteral("es"), es}});
        // With the frame and the plural words there, the new wording is used; lacking its
        // count-one texts it says "1 categorías" and stays in Spanish.
        const QString pluralsOnly = summary(all, "chai");
        es.insert(QStringLiteral("adminMenuCategoryCountOne"), QStringLiteral("1 categoría"));
        es.insert(QStringLiteral("adminMenuItemCountOne"), QStringLiteral("1 artículo"));
        store.replaceCatalogs({{QStringLiteral("es"), es}});
        const QString counted = summary(all, "chai");
        // The store is shared by the whole process and a failing QCOMPARE leaves the function at
        // once. The results are therefore collected first and the store is reset before any of
        // them is compared, or a failure would leave later tests in Spanish.
        store.resetForTest();
        QCOMPARE(plural, QStringLiteral("Mostrando 2 categorías · 2 artículos"));
        QCOMPARE(single, QStringLiteral("Mostrando 1 categorías · 1 artículos"));
        QCOMPARE(frameOnly, QStringLiteral("Mostrando 1 categorías · 1 artículos"));
        QCOMPARE(pluralsOnly, QStringLiteral("Se ven 1 categorías · 1 artículos"));
        QCOMPARE(counted, QStringLiteral("Se ven 1 categoría · 1 artículo"));
    }
    // A category match keeps every item; so does a category all of whose items match.
    QCOMPARE(handheldFilter(all, "hot").first().items.size(), 2);
    // A category whose only item matches is kept with that item; the query's capitals make no
    // difference.
    QCOMPARE(itemIdsOf(handheldFilter(all, "BIRYANI").first().items), QList<qint64>{20});
    // Lower-casing holds beyond ASCII on either side.
    QVERIFY(textMatches("Crème BRÛLÉE", std::nullopt, query("brûlé")));
    // The match is in the second argument, the description, with the capital Ç on the text's side
    // this time and not on the query's.
    QVERIFY(textMatches("Tea", QStringLiteral("ÇAY SICAK"), query("çay")));
    // Search folds case but not accents: "té" does not find "Tea". The check for two items of one
    // name is looser and folds accents too.
    QVERIFY(!textMatches("Tea", std::nullopt, query("té")));
    // A query of blanks counts as none, so the summary gives the totals of the whole menu with its
    // unavailable items and inactive categories instead of "Showing".
    QCOMPARE(summary(all, "   "), QStringLiteral("3 categories  ·  3 items  ·  1 unavailable  ·  1 inactive"));

    // Desktop: the item search hides categories none of whose items match.
    QCOMPARE(idsOf(desktopVisible(all, "", "tea")), (QList<qint64>{1, 2}));
    // Both searches have to hold. Mains passes the first but has no Lassi, Drinks has the Lassi
    // but fails the first, so nothing is left.
    QCOMPARE(idsOf(desktopVisible(all, "mains", "lassi")), QList<qint64>{});
    QCOMPARE(idsOf(desktopVisible(all, " ", "")), (QList<qint64>{1, 2, 3}));
    // Inside a category the item search narrows the list as well, so Lassi drops out beside Tea.
    QCOMPARE(itemIdsOf(desktopItems(all[0], "tea")), (QList<qint64>{10}));
    // Selection falls back to the first visible category without changing the stored id.
    QCOMPARE(desktopSelection(desktopVisible(all, "", "biryani"), 1), std::optional<qsizetype>(0));
    // The answer is a position in the visible list and not an id: category 3 stands third, at
    // index 2.
    QCOMPARE(desktopSelection(all, 3), std::optional<qsizetype>(2));
    // With nothing visible there is no first category to fall back on, so the selection is empty.
    QCOMPARE(desktopSelection({}, 3), std::nullopt);
    // An id with no slot on the menu, such as 99, is passed over without a trace in the label.
    QCOMPARE(scheduleLabel({7, 99}, payload().timeSlots), QStringLiteral("Lunch"));
    // When none of the ids is known the label is the same as for an item without a schedule.
    QCOMPARE(scheduleLabel({99}, payload().timeSlots), QStringLiteral("All day"));
    // Drops: the moved entry counts in place.
    QCOMPARE(moved(QList<int>{1, 2, 3, 4}, 0, 4), (QList<int>{2, 3, 4, 1}));
    // The target is a gap counted in the list before the entry is taken out, so 3 is the end of a
    // list of three. Taking out the 1 first shifts that gap down by one: 1, 2, 3 becomes 2, 3, 1.
    QCOMPARE(moved(QList<int>{1, 2, 3}, 0, 3), (QList<int>{2, 3, 1}));
    QCOMPARE(moved(QList<int>{1, 2, 3}, 2, 0), (QList<int>{3, 1, 2}));
}

// Compares the bodies as bytes, not as parsed objects, so that key order, null against a missing
// key, and the way numbers are written are all fixed by the test.
void TestAdminMenuEditor::bodiesAndModifierForm()
{
    QStringList toasts;
    const auto toast = [&toasts](QString m) { toasts << m; };

    // Create: one option left at "0", keys in order, null maximum, no option id.
    AdminModifierEditForm create(std::nullopt, toast);
    // A new group starts with one empty option, and as long as it is the only one it cannot be
    // removed.
    QCOMPARE(create.drafts().size(), 1);
    QCOMPARE(create.optionList().first().toMap().value("removable").toBool(), false);
    create.setName("Size");
    create.setOptionName(0, "Small");
    QVERIFY(create.save());
    // The keys are not in alphabetical order, the order in which a QJsonObject would write them,
    // so the body has to keep its own sequence.
    QCOMPARE(create.result()->toBody().toJson(),
             QByteArray(R"({"name":"Size","is_required":false,"min_selections":0,"max_selections":null,)"
                        R"("options":[{"name":"Small","price_adjustment":0,"is_available":true}]})"));

    // Edit: ids kept, removed option gone, added one without id; numbers read leniently.
    AdminModifierEditForm edit(payload().modifiers.first(), toast);
    QCOMPARE(edit.maxText(), QStringLiteral("1"));
    // Drafts hold the price as text, as typed, and it is read as a number only when the form is
    // saved or a note is shown.
    QCOMPARE(edit.drafts()[1].price, QStringLiteral("1.5"));
    edit.addOption();
    edit.addOption();
    // Removing the first option moves the others down: the drafts are now Large with id 52 and
    // then the two new ones. The indices used from here on are these, so 1 and 2 are the added
    // options.
    edit.removeOption(0);
    QCOMPARE(edit.optionList()[1].toMap().value("heading").toString(), QStringLiteral("Option 2"));
    edit.setOptionName(1, "  ");
    // A blank name stops the save, and the message numbers the option by its present position:
    // index 1 is "Option 2".
    QVERIFY(!edit.save());
    QCOMPARE(toasts.takeLast(), QStringLiteral("Option 2 needs a name"));
    edit.setOptionName(1, "Huge");
    edit.setOptionName(2, "Tiny");
    edit.setOptionPrice(2, "-0.5");
    // The limits are read more leniently than prices: "abc" counts as a minimum of 0 and a blank
    // maximum as none, where an unreadable adjustment blocks the save.
    edit.setMinText("abc");
    edit.setMaxText(" ");
    // An adjustment that does not read is refused, never saved as 0; an empty one is 0.
    edit.setOptionPrice(1, "1,5");
    QVERIFY(!edit.save());
    QVERIFY2(edit.optionList()[1].toMap().value("priceNote").toString().startsWith(QStringLiteral("\"1,5\" is not an amount")),
             "said under the option");
    // Blank reads as 0, which is why Huge appears in the body below with an adjustment of 0.
    edit.setOptionPrice(1, " ");
    QVERIFY(edit.save());
    QCOMPARE(edit.result()->toBody().toJson(),
             QByteArray(R"({"name":"Size","is_required":true,"min_selections":0,"max_selections":null,"options":[)"
                        R"({"id":52,"name":"Large","price_adjustment":1.5,"is_available":true},)"
                        R"({"name":"Huge","price_adjustment":0,"is_available":true},)"
                        R"({"name":"Tiny","price_adjustment":-0.5,"is_available":true}]})"));
    edit.setMaxText("abc");
    edit.setName("   ");
    // The group's name is trimmed before the check, so three blanks count as no name.
    QVERIFY(!edit.save());
    QCOMPARE(toasts.takeLast(), QStringLiteral("Enter a name"));

    // Item and category bodies: description null when empty; ids only under their rights.
    AdminMenuItemEditResult item{"Tea", 2.5, "", {7}, {5}, 1, std::nullopt};
    // The flags decide which keys exist at all. The first two bring in menu_category_id and
    // time_slot_ids, the third modifier_ids; a list the user may not change is left out, which is
    // different from sending it empty.
    QCOMPARE(admin_menu::itemBody(item, true, true, false).toJson(),
             QByteArray(R"({"menu_category_id":1,"name":"Tea","price":2.5,"description":null,"time_slot_ids":[7]})"));
    QCOMPARE(admin_menu::itemBody(item, false, false, true).toJson(),
             QByteArray(R"({"name":"Tea","price":2.5,"description":null,"modifier_ids":[5]})"));
    // Slot 8 was chosen but the flag is off, so the body has no time_slot_ids key.
    QCOMPARE(admin_menu::categoryBody({"Soups", "Warm", {8}, std::nullopt}, false).toJson(),
             QByteArray(R"({"name":"Soups","description":"Warm"})"));
}

// The form in the test has two options and both are named, so a refusal can only come from the
// limits.
void TestAdminMenuEditor::modifierRulesNoGuestCanMeetAreRefused_data()
{
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::newRow("min above max") << "3" << "2" << "Min can’t be more than Max";
    // No maximum is set, so the number of options is the limit: 3 out of 2 cannot be picked.
    QTest::newRow("min above the options") << "3" << "" << "Min can’t be more than the number of options";
    QTest::newRow("negative min") << "-1" << "" << "Min and Max can’t be below 0";
    // A minimum of 0 is also above -2, yet the message is about negative numbers: that check comes
    // before the comparison of the two limits.
    QTest::newRow("negative max") << "0" << "-2" << "Min and Max can’t be below 0";
    QTest::newRow("min equals max") << "2" << "2" << "";
    QTest::newRow("no max") << "1" << "" << "";
}

// A group with two options whose rules no guest could meet is kept open with a message.
void TestAdminMenuEditor::modifierRulesNoGuestCanMeetAreRefused()
{
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, refusal);
    QStringList toasts;
    AdminModifierEditForm form(std::nullopt, [&toasts](QString m) { toasts << m; });
    form.setName("Toppings");
    form.setOptionName(0, "Olives");
    form.addOption();
    form.setOptionName(1, "Basil");
    // The limits go in as text, the way the fields deliver them; an empty maximum means there is
    // none.
    form.setMinText(min);
    form.setMaxText(max);
    // The return value, the message and the result must agree: a refused save gives one toast and
    // leaves result() empty, an accepted one gives no toast and fills it.
    QCOMPARE(form.save(), refusal.isEmpty());
    QCOMPARE(toasts, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(form.result().has_value(), refusal.isEmpty());
}

// The last flag, dragging, equals the first in each row: categories can be dragged exactly where
// they can be edited. Opening the reorder page is wider and also goes with the item right.
void TestAdminMenuEditor::capabilities_data()
{
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<QList<bool>>("shown"); // category editing, item management, item editing, toggles, reorder, drag
    // manage_menu brings item management but not item editing, so such a user can delete an item
    // and yet not open its form.
    QTest::newRow("manage menu") << QStringList{"view_menu", "manage_menu"}
                                 << QList<bool>{true, true, false, true, true, true};
    QTest::newRow("items only") << QStringList{"view_menu", "manage_menu_items"}
                                << QList<bool>{false, true, true, true, true, false};
    QTest::newRow("categories only") << QStringList{"view_menu", "manage_menu_categories"}
                                     << QList<bool>{true, false, false, false, true, true};
    // This right shows the availability switches and nothing else on the page.
    QTest::newRow("toggle only") << QStringList{"view_menu", "toggle_menu_availability"}
                                 << QList<bool>{false, false, false, true, false, false};
    QTest::newRow("view only") << QStringList{"view_menu"} << QList<bool>{false, false, false, false, false, false};
}

// Checks first what the page shows, then that the actions follow it, because an action can be
// called whether or not its button is visible.
void TestAdminMenuEditor::capabilities()
{
    QFETCH(QStringList, permissions);
    QFETCH(QList<bool>, shown);
    Rig rig;
    rig.startSignedIn(QStringList{"access_pos"} + permissions);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    rig.server.setReply("POST", p("/menu-items/10/toggle-available"), FakeReply::json(200, wrapped(parse(R"({"is_available":false})"))));
    rig.server.setReply("DELETE", p("/menu-items/10"), FakeReply::json(200, wrapped(QJsonObject())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    int edits = 0;
    AdminMenuScreenState::Neighbours n;
    n.editItem = [&edits](PosAdminController *, AdminMenuItemEditRequest,
                          AdminMenuItemSubmit) -> QCoro::Task<std::optional<AdminMenuItemEditResult>> {
        // Counts how often the item dialog was opened, then answers as if it had been cancelled,
        // so nothing is written.
        ++edits;
        co_return std::nullopt;
    };
    // Says yes each time, so only the permission can keep the DELETE from being sent.
    n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return true; };
    AdminMenuScreenState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.categories().size(), 3);
    // The order has to be that of the shown column, since the two lists are compared position by
    // position.
    const QList<bool> got{state.canEditCategories(), state.canManageItems(), state.canEditItems(),
                          state.canToggle(),        state.canOpenReorder(), state.dragEnabled()};
    QCOMPARE(got, shown);

    // Rows open only with item editing; Delete works with item management alone.
    state.editItem(10, 1);
    // Can be checked straight away: the scripted dialog never suspends, so the count has changed
    // before editItem() returns.
    QCOMPARE(edits, state.canEditItems() ? 1 : 0);
    posWait(state.deleteItemAsync(10));
    QCOMPARE(rig.requestsTo("DELETE", p("/menu-items/10")), state.canManageItems() ? 1 : 0);

    // The item right shows the switches, but the controller's toggle gate refuses it.
    if (permissions.contains("manage_menu_items")) {
        // The refusal is made before anything is sent: the message is there as soon as the call
        // returns, and the server has no request.
        state.toggleItem(10);
        QCOMPARE(state.error(), PosAdminController::permissionDeniedText());
        QCOMPARE(rig.requestsTo("POST", p("/menu-items/10/toggle-available")), 0);
    }
}

// Follows one page from the error pane to the guide and on to the empty editor, then opens a
// second page on the same controller, where the guide leads to an item and not to a category.
void TestAdminMenuEditor::editorLoadsFailsRetriesAndShowsTheGuide()
{
    Rig rig;
    rig.startSignedIn(manager);
    // A 422 carries the server's own message, and the error pane shows that text unchanged.
    rig.server.setReply("GET", p("/menu"), FakeReply::json(422, QJsonObject{{"message", "Menu is down"}}));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    QList<std::optional<AdminMenuCategoryEditResult>> answers;
    int categoryDialogs = 0;
    AdminMenuScreenState::Neighbours n;
    n.editCategory = [&](PosAdminController *, bool, std::optional<AdminMenuCategory>, QList<AdminMenuTimeSlot>,
                         AdminMenuCategorySubmit) -> QCoro::Task<std::optional<AdminMenuCategoryEditResult>> {
        // Counts the dialog and cancels it, so the menu stays empty and what the guide does next
        // does not depend on a new category.
        ++categoryDialogs;
        co_return std::nullopt;
    };
    AdminMenuScreenState state(&controller, n);
    state.start();
    QTRY_COMPARE(state.view(), QStringLiteral("error"));
    QCOMPARE(state.error(), QStringLiteral("Menu is down"));

    // Retry: an empty menu (categories without items) gives the guide.
    rig.server.setReply("GET", p("/menu"),
                        FakeReply::json(200, wrapped(parse(R"({"categories":[],"time_slots":[],"modifiers":[]})"))));
    state.refresh();
    QTRY_COMPARE(state.view(), QStringLiteral("guide"));
    QVERIFY(state.guideHasAction());
    // With no categories yet, the guide's action is the category dialog. Cancelling it does not
    // bring the guide back: the page stays on the editor, with its empty body.
    posWait(state.startGuideAsync());
    QCOMPARE(categoryDialogs, 1);
    QCOMPARE(state.view(), QStringLiteral("editor"));
    QCOMPARE(state.body(), QStringLiteral("empty"));

    // The guide's action is the new-item form once categories exist.
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(parse(
        R"({"categories":[{"id":4,"name":"Soups","items":[]}],"time_slots":[],"modifiers":[]})"))));
    AdminMenuScreenState fresh(&controller, n);
    std::optional<qint64> preset;
    // Copied so that the category dialog is kept and only the item dialog is added.
    AdminMenuScreenState::Neighbours n2 = n;
    n2.editItem = [&preset](PosAdminController *, AdminMenuItemEditRequest r,
                            AdminMenuItemSubmit) -> QCoro::Task<std::optional<AdminMenuItemEditResult>> {
        preset = r.presetCategoryId;
        co_return std::nullopt;
    };
    // Whether the guide is shown belongs to the page and not to the controller, so a new page
    // starts with it although the first one has left it.
    AdminMenuScreenState second(&controller, n2);
    second.refresh();
    QTRY_COMPARE(controller.categories().size(), 1);
    QCOMPARE(second.view(), QStringLiteral("guide"));
    posWait(second.startGuideAsync());
    // The form opens with the only category already chosen, id 4, so the user need not pick it.
    QCOMPARE(preset, std::optional<qint64>(4));
}

// The scripted dialogs here call submit themselves, as a form does on Save, so the write happens
// while the dialog is still open. Answers are queued in advance and used up in order.
void TestAdminMenuEditor::editorSavesDeletesTogglesAndDrags()
{
    Rig rig;
    // manage_menu_items is added so that an existing item can be opened and saved; manage_menu
    // covers the categories.
    rig.startSignedIn({"access_pos", "view_menu", "manage_menu", "manage_menu_items"});
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    rig.server.setReply("POST", p("/menu-categories"), FakeReply::json(200, wrapped(QJsonObject{{"id", 9}})));
    rig.server.setReply("PATCH", p("/menu-items/10"), FakeReply::json(200, wrapped(QJsonObject{{"id", 10}})));
    rig.server.setReply("DELETE", p("/menu-categories/3"), FakeReply::json(200, wrapped(QJsonObject())));
    rig.server.setReply("POST", p("/menu-items/11/toggle-available"), FakeReply::json(422, QJsonObject{{"message", "No"}}));
    // Delayed so that the new order can be seen on the page before the server has answered.
    rig.server.setReply("POST", p("/menu-categories/reorder"), FakeReply::json(200, wrapped(QJsonObject())).delayed(50));
    PosAdminController controller(rig.api.get(), rig.controller.get());

    QList<std::optional<AdminMenuCategoryEditResult>> categoryAnswers;
    std::optional<AdminMenuItemEditRequest> itemRequest;
    // The first question is answered no and the second yes; the two deletes below depend on this
    // order.
    QList<bool> confirms{false, true};
    AdminMenuScreenState::Neighbours n;
    n.editCategory = [&](PosAdminController *, bool, std::optional<AdminMenuCategory>, QList<AdminMenuTimeSlot>,
                         AdminMenuCategorySubmit submit) -> QCoro::Task<std::optional<AdminMenuCategoryEditResult>> {
        // Takes one answer for each dialog, so the queue must hold as many as the test opens.
        const std::optional<AdminMenuCategoryEditResult> answer = categoryAnswers.takeFirst();
        if (answer) {
            // submit gives back the refusal as text, empty when the write went through.
            const QString refusal = co_await submit(*answer);
            Q_UNUSED(refusal)
        }
        co_return answer;
    };
    n.editItem = [&](PosAdminController *, AdminMenuItemEditRequest r,
                     AdminMenuItemSubmit submit) -> QCoro::Task<std::optional<AdminMenuItemEditResult>> {
        itemRequest = r;
        // The answer names category 2 and an empty description. The PATCH checked below carries
        // neither that category nor an empty string.
        const AdminMenuItemEditResult answer{"Chai", 2.25, "", {7}, {5}, 2, std::nullopt};
        const QString refusal = co_await submit(answer);
        Q_UNUSED(refusal)
        co_return answer;
    };
    n.confirm = [&](PosConfirmRequest) -> QCoro::Task<bool> { co_return confirms.takeFirst(); };
    AdminMenuScreenState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.categories().size(), 3);

    // A category with a photo goes multipart, one without as JSON.
    categoryAnswers << AdminMenuCategoryEditResult{"Soups", "", {8}, PosMemoryFile{"JPEGBYTES", "s.jpg", "image/jpeg"}}
                    << AdminMenuCategoryEditResult{"Salads", "Green", {}, std::nullopt};
    // Two calls for the two queued answers: the first carries a photo, the second does not.
    posWait(state.editCategoryAsync(std::nullopt));
    posWait(state.editCategoryAsync(std::nullopt));
    const QList<RecordedRequest> created = rig.server.requestsTo("POST", p("/menu-categories"));
    QCOMPARE(created.size(), 2);
    QVERIFY(created[0].header("content-type").startsWith("multipart/form-data"));
    QVERIFY(created[0].body.contains("JPEGBYTES"));
    // In multipart a list is written field by field with its index in the name, where JSON has an
    // array.
    QVERIFY(created[0].body.contains("name=\"time_slot_ids[0]\""));
    QCOMPARE(created[1].body, QByteArray(R"({"is_active":true,"name":"Salads","description":"Green","time_slot_ids":[]})"));

    // Editing an item: the list's category is passed, no category in the body, empty description as null.
    posWait(state.editItemAsync(10, 1));
    // The second argument of editItemAsync is the category the item was opened from, and the form
    // receives it as its preset.
    QCOMPARE(itemRequest->presetCategoryId, std::optional<qint64>(1));
    QVERIFY(itemRequest->slotsAllowed && itemRequest->modifiersAllowed);
    const QList<RecordedRequest> patched = rig.server.requestsTo("PATCH", p("/menu-items/10"));
    QCOMPARE(patched.size(), 1);
    // Editing sends no menu_category_id, so the 2 in the dialog's answer does not move the item.
    QCOMPARE(patched[0].body, QByteArray(R"({"is_available":true,"name":"Chai","price":2.25,"description":null,)"
                                         R"("time_slot_ids":[7],"modifier_ids":[5]})"));

    // Delete only after a confirmed destructive dialog.
    posWait(state.deleteCategoryAsync(3));
    QCOMPARE(rig.requestsTo("DELETE", p("/menu-categories/3")), 0);
    posWait(state.deleteCategoryAsync(3));
    QCOMPARE(rig.requestsTo("DELETE", p("/menu-categories/3")), 1);

    // A failed toggle puts the switch back and shows the error.
    state.toggleItem(11);
    QTRY_COMPARE(state.error(), QStringLiteral("No"));
    // Lassi was unavailable from the start. The switch went on for the moment and has to be off
    // again once the server said no.
    QCOMPARE(controller.categories()[0].items[1].isAvailable, false);
    state.clearError();

    // A desktop drop stages the whole list before the POST.
    state.moveCategory(0, 3);
    // Compared without waiting: the controller already holds the new order while the reply is
    // still on its way. Category 1 goes from the first place to the gap after the third, giving 2,
    // 3, 1.
    QCOMPARE(idsOf(controller.categories()), (QList<qint64>{2, 3, 1}));
    QTRY_COMPARE(rig.requestsTo("POST", p("/menu-categories/reorder")), 1);
    QCOMPARE(rig.server.requestsTo("POST", p("/menu-categories/reorder")).first().body, QByteArray(R"({"order":[2,3,1]})"));
    // A search turns dragging off, blanks included.
    state.setCategorySearch(" ");
    // A search of one blank hides nothing, as desktopVisible shows, but it still turns dragging
    // off, so this drop must be ignored.
    state.moveCategory(0, 2);
    QCOMPARE(state.dragEnabled(), false);
    // Waits for the first reorder to finish before counting, so that a second request set off by
    // the ignored drop would have shown itself.
    QTRY_VERIFY(!controller.mutating());
    QCOMPARE(rig.requestsTo("POST", p("/menu-categories/reorder")), 1);
}

// The price field treats bad text in two ways: some is refused while typing and the last good
// amount stays, some is kept because it may still become an amount and only Save is blocked.
void TestAdminMenuEditor::itemFormChecksAndStartValues()
{
    const AdminMenuPayload menu = payload();
    QStringList toasts;
    AdminMenuPhotoNeighbours photos;
    photos.errorToast = [&toasts](QString m) { toasts << m; };

    // Editing: the first category holding the item wins; the price shows two decimals.
    AdminMenuItemEditRequest request;
    request.categories = menu.categories;
    // Tea now stands in categories 1 and 3, and the preset says 3. The form still shows 1, so
    // where the item is found counts for more than the preset.
    request.categories[2].items << menu.categories[0].items[0];
    request.presetCategoryId = 3;
    request.item = menu.categories[0].items[0];
    AdminMenuEditForm edit(nullptr, request, photos);
    QCOMPARE(edit.categoryId(), std::optional<qint64>(1));
    QCOMPARE(edit.price(), QStringLiteral("2.00"));
    QCOMPARE(edit.photoButtonText(), QStringLiteral("Update photo"));
    // As every money field: said under the field as it is typed, before any Save.
    for (const char *bad : {"nan", "inf", "1e999", "1e3", "2e2", "12.345"}) {
        edit.setPrice(QStringLiteral("x"));
        edit.setPrice(QString::fromLatin1(bad));
        QCOMPARE(edit.priceNote(), PosMoneyInput::unreadableMessage(QString::fromLatin1(bad)));
    }
    // The edit is refused whole: the amount kept stands and Save takes it.
    QCOMPARE(edit.price(), QStringLiteral("2.00"));
    // Passes because the refused texts never replaced the field's content, so there is still a
    // 2.00 to read.
    QVERIFY(edit.save());
    QCOMPARE(edit.itemResult()->price, std::optional<double>(2.0));
    // These texts stay in the field with a note under it. Save refuses them and leaves the note as
    // it is.
    for (const auto &[bad, note] : {std::pair{"12,5", PosMoneyInput::unfinishedMessage("12,5")},
                                    {"-5", PosMoneyInput::negativeMessage("-5")}}) {
        edit.setPrice(QString::fromLatin1(bad));
        QCOMPARE(edit.price(), QString::fromLatin1(bad));
        QCOMPARE(edit.priceNote(), note);
        QVERIFY(!edit.save());
        QCOMPARE(edit.priceNote(), note);
    }
    // Emptying the field clears the note; an empty price is only complained about when Save is
    // pressed.
    edit.setPrice(QString());
    QCOMPARE(edit.priceNote(), QString());
    QVERIFY(!edit.save());
    QCOMPARE(edit.priceNote(), QStringLiteral("Enter a valid price"));
    // Messages about the price stay under the field, while a missing name or category is reported
    // as a toast.
    QVERIFY(toasts.isEmpty());
    edit.setPrice("12.5");
    edit.toggleSlot(8);
    QVERIFY(edit.save());
    QCOMPARE(edit.itemResult()->price, std::optional<double>(12.5));
    // Tea came with slot 7, and the tapped 8 is added behind it.
    QCOMPARE(edit.itemResult()->chosenSlotIds, (QList<qint64>{7, 8}));

    // Creating without categories: name, then price, then category.
    AdminMenuItemEditRequest empty;
    AdminMenuEditForm create(nullptr, empty, photos);
    // Price and category are missing too, but only the name is reported: the checks stop at the
    // first failure.
    QVERIFY(!create.save());
    QCOMPARE(toasts.takeLast(), QStringLiteral("Enter a name"));
    create.setName("Tea");
    create.setPrice("3");
    // Name and price are in order now, so the check of the category is reached.
    QVERIFY(!create.save());
    QCOMPARE(toasts.takeLast(), QStringLiteral("Select a category"));
    // Without a preset the first category is proposed.
    AdminMenuItemEditRequest fresh;
    fresh.categories = menu.categories;
    QCOMPARE(AdminMenuEditForm(nullptr, fresh, photos).categoryId(), std::optional<qint64>(1));

    // Category form: blank name refused; blank description trimmed away.
    AdminMenuEditForm category(nullptr, false, menu.categories[0], menu.timeSlots, photos);
    // Drinks has no time_slot_ids in the fixture; a missing key reads as an empty choice.
    QCOMPARE(category.slotIds(), QList<qint64>{});
    category.setName("  ");
    QVERIFY(!category.save());
    category.setName(" Drinks ");
    category.setDescription("   ");
    QVERIFY(category.save());
    QCOMPARE(category.categoryResult()->name, QStringLiteral("Drinks"));
    QCOMPARE(category.categoryResult()->description, QString());
}

// A sized item is sold at its sizes' prices: its form names them, takes no
// price of its own and sends none, while an item without sizes still does.
void TestAdminMenuEditor::sizedItemFormTakesNoPrice()
{
    // One size has its price as a string and is switched off. The note has to show it as $12.50
    // with "(off)", so it is listed and not hidden.
    const AdminMenuItem pizza = AdminMenuItem::fromJson(parse(R"({"id":40,"name":"Margherita","price":10,
        "variants":[{"id":1,"name":"Small","price":10},{"id":2,"name":"Large","price":"12.5","is_available":false}]})"));
    AdminMenuCategory pizzas;
    pizzas.id = 4;
    pizzas.name = QStringLiteral("Pizza");
    pizzas.items << pizza;
    AdminMenuItemEditRequest request;
    request.categories = {pizzas};
    request.item = pizza;
    AdminMenuEditForm form(nullptr, request, AdminMenuPhotoNeighbours{});
    QCOMPARE(form.sizedNote(), QStringLiteral("Sold by size, each at its own price: Small $10.00 · Large $12.50 (off). "
                                              "The item has no price of its own; a menu import changes the sizes."));
    // The item's own 10 is not shown in the field, because it is not what the register charges.
    QCOMPARE(form.price(), QString());
    // The empty price does not stop the save here, as it would for an item without sizes.
    QVERIFY(form.save());
    QCOMPARE(form.itemResult()->price, std::nullopt);
    // A missing price leaves the key out of the body; sending null or 0 would be a statement about
    // the price.
    QCOMPARE(admin_menu::itemBody(*form.itemResult(), false, false, false).toJson(),
             QByteArray(R"({"name":"Margherita","description":null})"));

    // The same request with an item that has no sizes, to show that the rule hangs on the sizes
    // and not on how the form was opened.
    request.item = AdminMenuItem::fromJson(parse(R"({"id":41,"name":"Calzone","price":9})"));
    AdminMenuEditForm plain(nullptr, request, AdminMenuPhotoNeighbours{});
    QCOMPARE(plain.sizedNote(), QString());
    plain.setPrice("11");
    QVERIFY(plain.save());
    QCOMPARE(admin_menu::itemBody(*plain.itemResult(), false, false, false).toJson(),
             QByteArray(R"({"name":"Calzone","price":11,"description":null})"));
}

// Names are compared with case, accents and runs of blanks evened out, over the items of all
// categories and not only the chosen one.
void TestAdminMenuEditor::itemOfAnotherItemsNameAsksFirst_data()
{
    QTest::addColumn<qint64>("editedId"); // 0: a new item
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning"); // empty: saved at once

    const QString brulee = QStringLiteral("\"Crème Brûlée\" is already an item in Desserts. Two items of one name are "
                                          "easily mixed up at the register and in a menu import. Change the name to "
                                          "tell them apart, or keep both.");
    // Differs from the stored name in its accents, its capitals, a double blank inside and blanks
    // at both ends, and still counts as the same name.
    QTest::newRow("new, accents and case folded") << qint64(0) << QStringLiteral(" creme  BRULEE ") << brulee;
    QTest::newRow("new, the name of another category's item")
        << qint64(0) << QStringLiteral("lassi") << QStringLiteral("\"Lassi\" is already an item in Drinks. Two items "
                                                                   "of one name are easily mixed up at the register and "
                                                                   "in a menu import. Change the name to tell them "
                                                                   "apart, or keep both.");
    QTest::newRow("new, a name of its own") << qint64(0) << QStringLiteral("Crème caramel") << QString();
    // The item being edited is left out of the comparison, otherwise changing only its capitals
    // would warn about itself.
    QTest::newRow("edited, keeping its own name") << qint64(10) << QStringLiteral("TEA") << QString();
    QTest::newRow("edited into another's name") << qint64(20) << QStringLiteral("Crème brûlée") << brulee;
}

// A second item of a name already on the menu is saved only after the user
// has seen the other one and pressed Save again.
void TestAdminMenuEditor::itemOfAnotherItemsNameAsksFirst()
{
    QFETCH(qint64, editedId);
    QFETCH(QString, name);
    QFETCH(QString, warning);
    // A copy of the fixture menu; the item that gives the second name is added to Desserts below.
    AdminMenuPayload menu = payload();
    AdminMenuItem brulee;
    brulee.id = 30;
    brulee.name = QStringLiteral("Crème Brûlée");
    menu.categories[2].items << brulee;
    AdminMenuItemEditRequest request;
    request.categories = menu.categories;
    request.presetCategoryId = 3;
    // Finds the item to edit by its id. An editedId of 0 matches none, request.item stays empty
    // and the form is one for a new item.
    for (const AdminMenuCategory &category : menu.categories) {
        for (const AdminMenuItem &item : category.items) {
            if (item.id == editedId)
                request.item = item;
        }
    }
    QStringList toasts;
    AdminMenuPhotoNeighbours photos;
    photos.errorToast = [&toasts](QString m) { toasts << m; };
    AdminMenuEditForm form(nullptr, request, photos);
    form.setName(name);
    form.setPrice("6");
    if (warning.isEmpty()) {
        QVERIFY(form.save());
        QCOMPARE(form.sameNameWarning(), QString());
        return;
    }
    QVERIFY(!form.save());
    // The first Save only warns: there must be no result yet that a caller could take for a
    // finished form.
    QVERIFY(!form.itemResult());
    QCOMPARE(form.sameNameWarning(), warning);
    QVERIFY(toasts.isEmpty());
    // Editing the name takes the warning back: the new name is checked afresh.
    form.setName(name + QStringLiteral(" "));
    // Even a trailing blank counts as an edit and withdraws the consent, although the trimmed name
    // is the same; the next Save therefore warns again instead of going through.
    QCOMPARE(form.sameNameWarning(), QString());
    QVERIFY(!form.save());
    QCOMPARE(form.sameNameWarning(), warning);
    // Saving again keeps both.
    QVERIFY(form.save());
    // Only the outer blanks are removed from what is saved; the double blank inside " creme
    // BRULEE " stays.
    QCOMPARE(form.itemResult()->name, name.trimmed());
}

// The page works on its own order until Save, which sends the complete list of ids and then loads
// the menu again. What the server answers decides the order shown afterwards.
void TestAdminMenuEditor::reorderScreenSendsWholeListsAndRebuilds()
{
    Rig rig;
    rig.startSignedIn({"access_pos", "view_menu", "manage_menu_categories"});
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    rig.server.setReply("POST", p("/menu-categories/reorder"), FakeReply::json(200, wrapped(QJsonObject())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    // Loaded before the page is built, because the page has its selection and titles right after
    // construction, without a start().
    posWait(controller.loadMenu());

    AdminMenuReorderState state(&controller);
    QCOMPARE(state.selectedId(), std::optional<qint64>(1));
    QCOMPARE(state.itemsTitle(), QStringLiteral("Items in Drinks"));
    // Categories may move; items may not (no item right): moves are ignored, Save stays off.
    state.moveItem(0, 2);
    QVERIFY(!state.itemsChanged());
    QVERIFY(!state.canSaveItems());
    state.moveCategory(0, 3);
    // Undoes the move before it: 1, 2, 3 became 2, 3, 1 and is 1, 2, 3 again. The page still
    // counts as changed, so it goes by moves made and not by a comparison with the start.
    state.moveCategory(2, 0);
    QVERIFY(state.categoriesChanged());
    QVERIFY(state.canSaveCategories());
    QCOMPARE(idsOf(state.categories()), (QList<qint64>{1, 2, 3}));

    // The reload answers the server's new order; the page rebuilds from it.
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped([] {
        QJsonObject menu = menuJson();
        QJsonArray cats = menu.value("categories").toArray();
        menu.insert("categories", QJsonArray{cats[2], cats[0], cats[1]});
        return menu;
    }())));
    // Posts the order and waits for the reload as well, so the checks below see the rebuilt lists.
    posWait(state.saveCategoriesAsync());
    QCOMPARE(rig.server.requestsTo("POST", p("/menu-categories/reorder")).first().body, QByteArray(R"({"order":[1,2,3]})"));
    QVERIFY(!state.categoriesChanged());
    // The answer puts category 3 first, and the page takes that over in place of the 1, 2, 3 it
    // has just sent.
    QCOMPARE(idsOf(state.categories()), (QList<qint64>{3, 1, 2}));
    // The selection is held by id, so category 1 stays selected although it now stands second.
    QCOMPARE(state.selectedId(), std::optional<qint64>(1));

    state.selectCategory(3);
    QCOMPARE(state.itemsBody(), QStringLiteral("No items in this category."));
}

// Labels built in C++ are read again only when the page hears of the new language.
void TestAdminMenuEditor::menuPagesRedrawWhenTheLanguageChanges()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    posWait(controller.loadMenu());
    // Built after the load so that each page already has its texts; any redraw counted below then
    // comes from the change of language and not from the menu arriving.
    AdminMenuScreenState menu(&controller);
    AdminModifiersState modifiers(&controller);
    AdminMenuReorderState reorder(&controller);
    QSignalSpy menuRedraws(&menu, &AdminMenuScreenState::changed);
    QSignalSpy modifierRedraws(&modifiers, &AdminModifiersState::changed);
    QSignalSpy reorderRedraws(&reorder, &AdminMenuReorderState::changed);

    PosTranslationStore &store = PosTranslationStore::instance();
    store.replaceCatalogs({{QStringLiteral("es"),
                            {{QStringLiteral("adminMenuAll"), QStringLiteral("Todo")},
                             {QStringLiteral("adminMenuReorderItemsIn"), QStringLiteral("Artículos en {name}")}}}});
    store.setActiveLocale(QStringLiteral("es"));
    // Read before the language is put back and checked after it. A failing check returns at once
    // and would otherwise leave the shared store in Spanish for the tests that follow.
    const bool allHeard = !menuRedraws.isEmpty() && !modifierRedraws.isEmpty() && !reorderRedraws.isEmpty();
    const QString chip = menu.mobileChips().first().toMap().value("name").toString();
    const QString title = reorder.itemsTitle();
    store.setActiveLocale(QStringLiteral("en"));
    // Empties the catalogues too, since the store outlives this test.
    store.replaceCatalogs({});

    QVERIFY(allHeard);
    QCOMPARE(chip, QStringLiteral("Todo"));
    QCOMPARE(title, QStringLiteral("Artículos en Drinks"));
}

// Five groups chosen for their edges: a match in a group's name, a match only in an option's name,
// more options than a card shows, and two groups with none.
void TestAdminMenuEditor::modifiersScreenSearchWritesAndRetry()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(parse(R"({
      "categories":[{"id":1,"name":"Drinks","items":[]}],"time_slots":[],
      "modifiers":[{"id":1,"name":"Extra CHEESE","options":[{"name":"a"}]},
                   {"id":2,"name":"Sauces","is_required":true,"options":[{"name":"cheese sauce","price_adjustment":-2,"is_available":false},{"name":"b","price_adjustment":1.5}]},
                   {"id":3,"name":"Size","options":[{"name":"1"},{"name":"2"},{"name":"3"},{"name":"4"},{"name":"5"},{"name":"6"},{"name":"7"},{"name":"8"}]},
                   {"id":4,"name":"Crust","options":[]},
                   {"id":5,"name":"Spice","is_required":true,"options":[]}]})"))));
    rig.server.setReply("POST", p("/menu-modifiers"), FakeReply::json(422, QJsonObject{{"message", "Bad group"}}));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    QList<std::optional<AdminModifierEditResult>> answers;
    QStringList refusals;
    AdminModifiersState::Neighbours n;
    // An empty answer stands for a cancelled dialog: submit is not called and no refusal is noted,
    // so refusals only lists dialogs that tried to save.
    n.edit = [&answers, &refusals](std::optional<AdminMenuModifier>,
                                   AdminModifierEditForm::Submit submit) -> QCoro::Task<void> {
        const std::optional<AdminModifierEditResult> answer = answers.takeFirst();
        if (answer) {
            const QString refusal = co_await submit(*answer);
            refusals << refusal;
        }
    };
    n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return false; };
    AdminModifiersState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.modifiers().size(), 5);

    // The options are 1 + 2 + 8 + 0 + 0 = 11, and the required groups are Sauces and Spice.
    QCOMPARE(state.summary(), QStringLiteral("5 modifiers  ·  2 required  ·  11 options"));
    state.setQuery("  Cheese ");
    // Group 1 matches by its name "Extra CHEESE", group 2 only through its option "cheese sauce".
    QCOMPARE(state.summary(), QStringLiteral("Showing 2 of 5"));
    const QVariantMap sauces = state.cards()[1].toMap();
    // The option that is switched off counts in the total but not as available.
    QCOMPARE(sauces.value("availableCount").toString(), QStringLiteral("1/2 available"));
    QCOMPARE(sauces.value("optionCount").toString(), QStringLiteral("2 options"));
    QCOMPARE(state.cards()[0].toMap().value("optionCount").toString(), QStringLiteral("1 option"));
    // Required comes from the flag; with neither minimum nor maximum given, the rest is "Pick
    // any".
    QCOMPARE(sauces.value("rules").toString(), QStringLiteral("Required · Pick any"));
    const QVariantList chips = sauces.value("chips").toList();
    // The sign is part of the text, so a surcharge of 1.5 is shown with a plus and not as a bare
    // price.
    QVERIFY(chips[0].toMap().value("price").toString().startsWith("-"));
    QVERIFY(chips[1].toMap().value("price").toString().startsWith("+"));
    state.setQuery("size");
    // A card shows at most six options as chips; the other two of the eight are summed up as "+2
    // more".
    QCOMPARE(state.cards()[0].toMap().value("chips").toList().size(), 6);
    QCOMPARE(state.cards()[0].toMap().value("more").toString(), QStringLiteral("+2 more"));
    state.setQuery("zzz");
    // Tells an unsuccessful search from a menu without groups, for which the kind is "none"
    // further down.
    QCOMPARE(state.emptyKind(), QStringLiteral("nomatch"));
    QCOMPARE(state.summary(), QStringLiteral("Showing 0 of 5"));
    state.setQuery("");

    // Cancelled dialogs and refused deletes send nothing.
    answers << std::nullopt;
    posWait(state.editAsync(std::nullopt));
    posWait(state.removeAsync(1));
    // The edit was cancelled and the delete answered no, so neither may have reached the server.
    QCOMPARE(rig.requestsTo("POST", p("/menu-modifiers")) + rig.requestsTo("DELETE", p("/menu-modifiers/1")), 0);

    // A failed write on a menu with categories but no groups: the form, still open, says why,
    // and the page behind it keeps its list instead of an error pane.
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(parse(
        R"({"categories":[{"id":1,"name":"Drinks","items":[]}],"time_slots":[],"modifiers":[]})"))));
    // Replaces the five groups with an empty list, so the page has no cards to show when the write
    // below fails.
    posWait(controller.loadMenu());
    answers << AdminModifierEditResult{"Size", false, 0, std::nullopt, {}};
    posWait(state.editAsync(std::nullopt));
    // One entry for two dialogs: the cancelled one left none, and the server's own words came back
    // through submit.
    QCOMPARE(refusals, QStringList{QStringLiteral("Bad group")});
    QCOMPARE(state.view(), QStringLiteral("list"));
    QCOMPARE(state.emptyKind(), QStringLiteral("none"));
}

// The group as the form opened it, and as the server holds it by the time Save is pressed.
namespace {

const char *openedGroup = R"({"id":5,"name":"Size","is_required":true,"min_selections":1,"max_selections":1,
    "options":[{"id":51,"name":"Small","price_adjustment":0},{"id":52,"name":"Large","price_adjustment":1.5},
               {"id":54,"name":"Kids","price_adjustment":-1}]})";
const char *currentGroup = R"({"id":5,"name":"Sizes","is_required":true,"min_selections":1,"max_selections":1,
    "options":[{"id":51,"name":"Small","price_adjustment":0.5},{"id":52,"name":"Large","price_adjustment":2.5,"is_available":false},
               {"id":53,"name":"XL","price_adjustment":3}]})";

// Puts the options into one line that can be compared, for example "52:Large:2.5:off". An option
// without an id is written as "new", so a lost id shows up in the text.
QString optionsText(const AdminModifierEditResult &result)
{
    QStringList out;
    for (const AdminModifierOptionEditResult &o : result.options)
        out << QStringLiteral("%1:%2:%3%4").arg(o.id ? QString::number(*o.id) : QStringLiteral("new"), o.name,
                                                  QString::number(o.priceAdjustment), o.isAvailable ? "" : ":off");
    return out.join(QLatin1Char(' '));
}

// The form's answer when the person changed nothing.
AdminModifierEditResult untouched(const AdminMenuModifier &group)
{
    // Goes through the real form, so the answer has been from draft text back to numbers like one
    // saved by hand. save() has to run first, since result() is empty until then.
    AdminModifierEditForm form(group, [](QString) {});
    form.save();
    return *form.result();
}

} // namespace

void TestAdminMenuEditor::modifierSaveKeepsWhatChangedOnTheServer_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("options");
    // Nothing touched: what the server holds now, XL added meanwhile and Kids removed meanwhile.
    QTest::newRow("untouched") << "" << "Sizes" << "51:Small:0.5 52:Large:2.5:off 53:XL:3";
    // Only the price was touched, so the 4 replaces the server's 2.5 while the server's new name
    // and the switched-off state are kept.
    QTest::newRow("one price changed") << "price" << "Sizes" << "51:Small:0.5 52:Large:4:off 53:XL:3";
    // Small was removed by the person and stays away although the server still has it. Untouched
    // Kids is gone with the server's removal, and XL, which the form never saw, is put at the end.
    QTest::newRow("renamed group, option removed, option added")
        << "rename" << "Pizza size" << "52:Large:2.5:off new:Family:6 53:XL:3";
    // An option removed meanwhile comes back only when the person changed it.
    QTest::newRow("edited an option removed meanwhile") << "removed meanwhile" << "Sizes"
                                                        << "51:Small:0.5 52:Large:2.5:off 54:Kids:-2 53:XL:3";
}

// Save has three versions to weigh: the group as opened, as edited, and as the server has it now.
// Where the person changed nothing, the server's version has to win.
void TestAdminMenuEditor::modifierSaveKeepsWhatChangedOnTheServer()
{
    QFETCH(QString, edit);
    QFETCH(QString, name);
    QFETCH(QString, options);
    const auto menuWith = [](const char *group) {
        QJsonObject menu = parse(R"({"categories":[{"id":1,"name":"Pizza","items":[]}],"time_slots":[]})");
        menu.insert("modifiers", QJsonArray{parse(group)});
        return FakeReply::json(200, wrapped(menu));
    };
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), menuWith(openedGroup));
    rig.server.setReply("PATCH", p("/menu-modifiers/5"), FakeReply::json(200, wrapped(parse(currentGroup))));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminModifiersState::Neighbours n;
    // The form stands open while an import changes the group on the server.
    n.edit = [&](std::optional<AdminMenuModifier> group, AdminModifierEditForm::Submit submit) -> QCoro::Task<void> {
        // Replaced after the form has opened and before it submits. The PATCH can carry the new
        // name and XL only if saving asks for the menu again first.
        rig.server.setReply("GET", p("/menu"), menuWith(currentGroup));
        AdminModifierEditResult result = untouched(*group);
        if (edit == u"price") {
            // The positions are those of the group as opened: 1 is Large, and 2, used in the last
            // case, is Kids.
            result.options[1].priceAdjustment = 4;
        } else if (edit == u"rename") {
            result.name = QStringLiteral("Pizza size");
            result.options.removeAt(0);
            result.options.append({std::nullopt, QStringLiteral("Family"), 6, true});
        } else if (edit == u"removed meanwhile") {
            result.options[2].priceAdjustment = -2;
        }
        const QString refusal = co_await submit(result);
        Q_UNUSED(refusal)
    };
    n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return false; };
    AdminModifiersState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.modifiers().size(), 1);
    posWait(state.editAsync(5));
    const QList<RecordedRequest> sent = rig.server.requestsTo("PATCH", p("/menu-modifiers/5"));
    // Exactly one PATCH: the merge is done before sending and not put right with a second write.
    QCOMPARE(sent.size(), 1);
    const QJsonObject body = sent.first().jsonBody();
    QCOMPARE(body.value("name").toString(), name);
    AdminModifierEditResult read;
    for (const QJsonValue &v : body.value("options").toArray()) {
        const QJsonObject o = v.toObject();
        // A new option has no id key in the body, and this is turned back into an empty id so that
        // optionsText() writes "new".
        read.options.append({o.contains("id") ? std::optional<qint64>(o.value("id").toInteger()) : std::nullopt,
                             o.value("name").toString(), o.value("price_adjustment").toDouble(),
                             o.value("is_available").toBool()});
    }
    QCOMPARE(optionsText(read), options);
}

// A modifier saved while the server is down keeps its form and what was typed;
// once the server answers, the same Save goes through.
void TestAdminMenuEditor::modifierFormOutlivesAFailedSave()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    rig.server.setReply("PATCH", p("/menu-modifiers/5"), FakeReply::json(200, wrapped(QJsonObject{{"id", 5}})));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    std::unique_ptr<AdminModifierEditForm> form;
    AdminModifiersState::Neighbours n;
    n.edit = [&form](std::optional<AdminMenuModifier> group, AdminModifierEditForm::Submit submit) -> QCoro::Task<void> {
        form = std::make_unique<AdminModifierEditForm>(group, [](QString) {}, std::move(submit));
        // Holds the dialog open until a save has succeeded; a failed one emits no saved() and so
        // leaves the wait in place.
        co_await qCoro(form.get(), &AdminModifierEditForm::saved);
    };
    AdminModifiersState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.modifiers().size(), 1);
    // Not awaited: the edit ends only with the form's saved(), which the test brings about later.
    state.edit(5);
    QTRY_VERIFY(form);

    // Remembered because the rig's controller goes on using this address; the server has to come
    // back on the same port to be found.
    const quint16 port = rig.server.port();
    rig.server.close();
    form->setName(QStringLiteral("Pizza size"));
    form->setOptionPrice(1, QStringLiteral("2.25"));
    // Connected before the first attempt, so the count of 0 after the failure means something.
    QSignalSpy saved(form.get(), &AdminModifierEditForm::saved);
    QVERIFY(!posWait(form->submitAsync()));
    const QString unreachable = posUnreachableServerText();
    QCOMPARE(form->saveError(), unreachable);
    QVERIFY(!form->saving());
    QCOMPARE(saved.count(), 0);
    // The typed name and price are still in the drafts, so the second submit needs nothing entered
    // again.
    QCOMPARE(form->name(), QStringLiteral("Pizza size"));
    QCOMPARE(form->drafts()[1].price, QStringLiteral("2.25"));
    QCOMPARE(state.error(), QString()); // said in the form, not again on the page behind it

    QVERIFY(rig.server.listen(port));
    QVERIFY(posWait(form->submitAsync()));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(form->saveError(), QString());
    const QList<RecordedRequest> sent = rig.server.requestsTo("PATCH", p("/menu-modifiers/5"));
    // The failed attempt found no server to record it, so the retry is the only PATCH there is.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].jsonBody().value("name").toString(), QStringLiteral("Pizza size"));
    QCOMPARE(sent[0].jsonBody().value("options").toArray()[1].toObject().value("price_adjustment").toDouble(), 2.25);
}

// The item and category forms alike: a Save that fails keeps the form open
// with what was typed and the reason; the same Save goes through once the
// server is back.
void TestAdminMenuEditor::menuFormsOutliveAFailedSave()
{
    Rig rig;
    rig.startSignedIn({"access_pos", "view_menu", "manage_menu", "manage_menu_items"});
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    rig.server.setReply("PATCH", p("/menu-items/10"), FakeReply::json(200, wrapped(QJsonObject{{"id", 10}})));
    rig.server.setReply("POST", p("/menu-categories"), FakeReply::json(200, wrapped(QJsonObject{{"id", 9}})));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    std::unique_ptr<AdminMenuEditForm> form;
    AdminMenuScreenState::Neighbours n;
    n.editItem = [&form](PosAdminController *ctl, AdminMenuItemEditRequest request,
                         AdminMenuItemSubmit submit) -> QCoro::Task<std::optional<AdminMenuItemEditResult>> {
        form = std::make_unique<AdminMenuEditForm>(ctl, request, AdminMenuPhotoNeighbours{});
        // The form gets its submit after construction here, where the modifier form takes it as an
        // argument.
        form->setSubmit(std::move(submit));
        co_await qCoro(form.get(), &AdminMenuEditForm::saved);
        co_return form->itemResult();
    };
    n.editCategory = [&form](PosAdminController *ctl, bool slotsAllowed, std::optional<AdminMenuCategory> category,
                             QList<AdminMenuTimeSlot> timeSlots,
                             AdminMenuCategorySubmit submit) -> QCoro::Task<std::optional<AdminMenuCategoryEditResult>> {
        form = std::make_unique<AdminMenuEditForm>(ctl, slotsAllowed, category, timeSlots, AdminMenuPhotoNeighbours{});
        form->setSubmit(std::move(submit));
        co_await qCoro(form.get(), &AdminMenuEditForm::saved);
        co_return form->categoryResult();
    };
    AdminMenuScreenState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.categories().size(), 3);
    const quint16 port = rig.server.port();

    for (const bool item : {true, false}) {
        // Cleared first, so that the wait below is for the form of this round and cannot be met by
        // the one left from the round before.
        form.reset();
        if (item)
            state.editItem(10, 1);
        else
            state.newCategory();
        QTRY_VERIFY(form);
        rig.server.close();
        form->setName(QStringLiteral("Cutting chai"));
        if (item)
            form->setPrice(QStringLiteral("2.75"));
        QVERIFY(!posWait(form->submitAsync()));
        QCOMPARE(form->saveError(), posUnreachableServerText());
        QVERIFY(!form->isSaved());
        QCOMPARE(form->name(), QStringLiteral("Cutting chai"));
        // The reason is given in the form alone; the page behind it must not raise its banner for
        // the same failure.
        QCOMPARE(state.error(), QString());

        QVERIFY(rig.server.listen(port));
        QVERIFY(posWait(form->submitAsync()));
        QCOMPARE(form->saveError(), QString());
    }
    const QList<RecordedRequest> patched = rig.server.requestsTo("PATCH", p("/menu-items/10"));
    // One request from two presses of Save, as the first came while the server was closed.
    QCOMPARE(patched.size(), 1);
    QCOMPARE(patched[0].jsonBody().value("price").toDouble(), 2.75);
    QCOMPARE(rig.server.requestsTo("POST", p("/menu-categories")).size(), 1);
}

// The page's word that the server could not be reached goes once the server
// answers; a refusal in the server's own words stays until it is closed.
void TestAdminMenuEditor::unreachableBannerGoesWhenTheServerAnswers()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    posWait(controller.loadMenu());
    QCOMPARE(controller.modifiers().size(), 1);

    const quint16 port = rig.server.port();
    rig.server.close();
    // A change made while the server is down raises the message; the failed load after it must
    // neither clear nor replace it.
    posWait(controller.deleteModifier(5));
    QCOMPARE(controller.errorText(), posUnreachableServerText());
    posWait(controller.loadMenu()); // still down: the word stands
    QCOMPARE(controller.errorText(), posUnreachableServerText());
    QVERIFY(rig.server.listen(port));
    // The first load that succeeds clears the message, without anyone closing it.
    posWait(controller.loadMenu());
    QCOMPARE(controller.errorText(), QString());

    rig.server.setReply("DELETE", p("/menu-modifiers/5"), FakeReply::json(422, QJsonObject{{"message", "Size is in use."}}));
    posWait(controller.deleteModifier(5));
    // This load succeeds too, but the refusal was an answer from a server that was there, so it
    // stays.
    posWait(controller.loadMenu());
    QCOMPARE(controller.errorText(), QStringLiteral("Size is in use."));
}

// On the Menu and Modifiers pages, a Refresh during an outage says it
// failed while the last list stays; the banner a failed change raised goes
// by itself once the server answers, with no Refresh and no second word.
void TestAdminMenuEditor::pagesSayAFailedRefreshAndLoseTheBannerByThemselves_data()
{
    QTest::addColumn<bool>("modifiersPage");
    QTest::newRow("Menu") << false;
    QTest::newRow("Modifiers") << true;
}

void TestAdminMenuEditor::pagesSayAFailedRefreshAndLoseTheBannerByThemselves()
{
    QFETCH(bool, modifiersPage);
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminMenuScreenState menuPage(&controller);
    AdminModifiersState modifiers(&controller);
    // The two page types have only QObject in common here, so one side needs the cast and start
    // and refresh are called by name. A misspelled name would only warn at run time, not fail to
    // compile.
    QObject *page = modifiersPage ? static_cast<QObject *>(&modifiers) : &menuPage;
    AdminServerRecheck &recheck = modifiersPage ? modifiers.serverRecheck() : menuPage.serverRecheck();
    // Short enough for several rechecks to fit into the 100 ms wait below, about five at 20 ms.
    recheck.setInterval(std::chrono::milliseconds(20));
    QMetaObject::invokeMethod(page, "start");
    QTRY_COMPARE(controller.modifiers().size(), 1);

    const quint16 port = rig.server.port();
    rig.server.close();
    // Created after the page has loaded, so it records only what the outage brings.
    ToastRecorder toasts;
    QMetaObject::invokeMethod(page, "refresh");
    QTRY_COMPARE(toasts.errors(), QStringList{posUnreachableServerText()});
    // The failed refresh must not empty the list: the group loaded before is still shown.
    QCOMPARE(controller.modifiers().size(), 1);

    posWait(controller.deleteModifier(5));
    QCOMPARE(controller.errorText(), posUnreachableServerText());
    // The recheck waits from the failed change on, while the banner is up.
    QTRY_VERIFY(recheck.waiting());
    QTest::qWait(100); // asked again quietly while down: only time passes
    QCOMPARE(controller.errorText(), posUnreachableServerText());
    // Still the one toast from the Refresh: the quiet rechecks that failed in the meantime added
    // none.
    QCOMPARE(toasts.errors().size(), 1);

    QVERIFY(rig.server.listen(port));
    QTRY_COMPARE(controller.errorText(), QString());
    // Once the server has answered there is nothing left to ask for, so the recheck stops by
    // itself.
    QVERIFY(!recheck.waiting());
    QCOMPARE(toasts.errors().size(), 1);
}

// A tap beside the item form, Escape or Cancel with a price typed and not
// saved (a Save failing meanwhile) asks before dropping it; a form whose
// entries are as they came closes at once.
void TestAdminMenuEditor::itemFormAsksBeforeDroppingWhatWasTyped()
{
    AdminMenuPhotoNeighbours photos;
    AdminMenuItemEditRequest request;
    request.categories = {AdminMenuCategory::fromJson(parse(
        R"({"id":1,"name":"Mains","items":[{"id":5,"name":"Caesar","price":9}]})"))};
    request.item = request.categories[0].items[0];
    AdminMenuEditForm form(nullptr, request, photos);
    QVERIFY(!form.unsaved());
    QSignalSpy leave(&form, &AdminMenuEditForm::leave);
    // Nothing has been typed, so leave() comes within the call and no question is put.
    form.askToLeave();
    QCOMPARE(leave.count(), 1);

    form.setPrice(QStringLiteral("11.50"));
    QVERIFY(form.unsaved());
    // The overlays' host, as the window's.
    QQuickItem host;
    PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
    overlays->attachHost(&host);
    // The presenter is shared by the process and the host lives on this stack. The guard is
    // declared after the host, so it detaches before the host is destroyed, also when a check
    // fails and returns early.
    const auto detach = qScopeGuard([&] { overlays->detachHost(&host); });
    // Compared with this count and not with 0, so overlays already open do not matter.
    const int before = overlays->count();
    form.askToLeave();
    QTRY_COMPARE(overlays->count(), before + 1); // the question, and the form stays
    QCOMPARE(leave.count(), 1);
    const QModelIndex question = overlays->index(overlays->count() - 1);
    QCOMPARE(question.data(PosOverlayPresenter::PropertiesRole).toMap().value("title").toString(),
             QStringLiteral("Discard changes?"));
    // Answering false keeps the form: leave() is not emitted again and the typed price is still
    // there.
    overlays->close(question.data(PosOverlayPresenter::SurfaceIdRole).toInt(), false); // Keep editing
    QTRY_COMPARE(overlays->count(), before);
    QCOMPARE(leave.count(), 1);
    QCOMPARE(form.price(), QStringLiteral("11.50"));

    form.askToLeave();
    QTRY_COMPARE(overlays->count(), before + 1);
    // Looked up anew, because the second question is a new overlay with its own id. Answering true
    // drops the entries and lets leave() through.
    overlays->close(overlays->index(overlays->count() - 1).data(PosOverlayPresenter::SurfaceIdRole).toInt(), true);
    QTRY_COMPARE(leave.count(), 2);

    // Typed back to what it was, nothing is lost.
    form.setPrice(QStringLiteral("9.00"));
    // What counts is the difference from the values the form opened with, not whether something
    // was ever typed.
    QVERIFY(!form.unsaved());
}

// A finished import reaches a Modifiers page that is already open, and the next one opened.
void TestAdminMenuEditor::modifiersPageShowsTheMenuAfterAnImport()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    PosAdminController shell(rig.api.get(), rig.controller.get());
    AdminModifiersState page(&shell);
    page.start();
    QTRY_COMPARE(shell.modifiers().size(), 1);
    QCOMPARE(shell.modifiers()[0].options[1].priceAdjustment, 1.5);

    // The values taken out of a QJsonObject or QJsonArray are copies. After changing the price
    // each level has to be put back into the one above it: options into the group, the group into
    // the list, the list into the menu.
    QJsonObject imported = menuJson();
    QJsonArray groups = imported.value("modifiers").toArray();
    QJsonObject size = groups[0].toObject();
    QJsonArray sizeOptions = size.value("options").toArray();
    QJsonObject large = sizeOptions[1].toObject();
    large.insert("price_adjustment", 2.75);
    sizeOptions[1] = large;
    size.insert("options", sizeOptions);
    groups[0] = size;
    imported.insert("modifiers", groups);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(imported)));
    // Static, so whoever finishes an import needs no pointer to the controllers that are open; the
    // page's controller has to hear of it and load again by itself.
    PosAdminController::menuChangedOnServer();
    QTRY_COMPARE(shell.modifiers()[0].options[1].priceAdjustment, 2.75);
    QVERIFY(page.cards()[0].toMap().value("chips").toList()[1].toMap().value("price").toString().contains("2.75"));
    // A controller made later starts from the new menu, not a cached copy of the old one.
    PosAdminController later(rig.api.get(), rig.controller.get());
    // Nothing has been loaded through this controller, so the groups it has can only come from the
    // shared cache, which must hold 2.75 by now.
    QCOMPARE(later.modifiers()[0].options[1].priceAdjustment, 2.75);
}

// Pictures are brought down to at most 1600 on the longer side before they are uploaded. 3000 by
// 2000 becomes 1600 by 1066, since 2000 * 1600 / 3000 = 1066.67 loses its fraction.
void TestAdminMenuEditor::picturesAreScaledToJpeg()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.png");
    QImage big(3000, 2000, QImage::Format_RGB32);
    big.fill(Qt::darkGreen);
    QVERIFY(big.save(path));
    const PosMemoryFile file = admin_photos::pictureFileFromPath(path);
    QCOMPARE(file.mimeType, QStringLiteral("image/jpeg"));
    // The name's ending follows the new format, so name, type and bytes agree after a PNG has
    // become a JPEG.
    QCOMPARE(file.fileName, QStringLiteral("big.jpg"));
    // QBuffer wants a pointer it could write through; the cast is sound because the reader only
    // reads.
    QBuffer buffer(const_cast<QByteArray *>(&file.bytes));
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(1600, 1066));
    // Small pictures keep their size.
    QCOMPARE(QImage::fromData(admin_photos::pictureFile(QImage(40, 30, QImage::Format_RGB32), "s").bytes).size(), QSize(40, 30));
    // A path that cannot be read throws, so a caller has to catch it and is not handed an empty
    // picture.
    QVERIFY_THROWS_EXCEPTION(PosStateError, admin_photos::pictureFileFromPath(dir.filePath("missing.png")));
}

void TestAdminMenuEditor::photoPickGenerateAndClosedForms()
{
    Rig rig;
    rig.startSignedIn(manager);
    // The image generator is a web route and needs the CSRF cookie, so this address has to answer
    // as well.
    rig.server.setReply("GET", "/sanctum/csrf-cookie", webReply(QJsonObject()));
    const QByteArray png = pngBytes();
    rig.server.setReply("GET", "/media/dish.png", FakeReply::raw(200, png, "image/png"));
    rig.server.setReply("POST", "/ai/menu/generate-image",
                        webReply(QJsonObject{{"data", QJsonObject{{"image_url", "data:image/png;base64," + QString::fromLatin1(png.toBase64())}}}}));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    const AdminMenuPayload menu = payload();

    QStringList toasts;
    QList<std::optional<AdminAiImageChoice>> choices;
    // Lets the test hold a gallery pick open until the form has been closed.
    auto pickGate = std::make_shared<PosSheetAnswer>();
    AdminMenuPhotoNeighbours photos;
    photos.errorToast = [&toasts](QString m) { toasts << m; };
    photos.chooseStyle = [&choices](QString) -> QCoro::Task<std::optional<AdminAiImageChoice>> { co_return choices.takeFirst(); };
    photos.pickFromGallery = [pickGate]() -> QCoro::Task<std::optional<PosMemoryFile>> {
        co_await qCoro(pickGate.get(), &PosSheetAnswer::arrived);
        co_return PosMemoryFile{"PICKED", "p.jpg", "image/jpeg"};
    };
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is then kept in the task and comes out where the form awaits it, as with a real
    // camera, and not at the call.
    photos.takePhoto = []() -> QCoro::Task<std::optional<PosMemoryFile>> {
        throw MenuCameraError(QStringLiteral("Broken"));
        co_return std::nullopt;
    };

    // Item in its category: the category's name goes along; data: image lands in the form.
    AdminMenuItemEditRequest request;
    request.categories = menu.categories;
    request.presetCategoryId = 2;
    AdminMenuEditForm item(&controller, request, photos);
    // Stops at the missing name before the style dialog is asked; choices is still empty here, so
    // a dialog would have nothing to answer with.
    posWait(item.generateImage());
    QCOMPARE(toasts.takeLast(), QStringLiteral("Enter a name"));
    item.setName(" Korma ");
    choices << AdminAiImageChoice{"hero", "silver bowl"};
    posWait(item.generateImage());
    const QJsonObject sent = jsonOf(rig.server.requestsTo("POST", "/ai/menu/generate-image").last());
    // The form knows its category by id only; the name that goes along is looked up, 2 being
    // Mains.
    QCOMPARE(sent.value("category_name").toString(), QStringLiteral("Mains"));
    QCOMPARE(sent.value("keywords").toString(), QStringLiteral("silver bowl"));
    QCOMPARE(sent.value("style").toString(), QStringLiteral("hero"));
    // The picture arrived as base64 inside the reply and has to be decoded to the very bytes that
    // were encoded, without another request.
    QCOMPARE(item.image()->bytes, png);
    QCOMPARE(item.photoButtonText(), QStringLiteral("Change photo"));

    // Category: keywords get their prefix; a download address is fetched.
    rig.server.setReply("POST", "/ai/menu/generate-image", webReply(QJsonObject{{"image_url", "/media/dish.png"}}));
    AdminMenuEditForm category(&controller, true, std::nullopt, {}, photos);
    category.setName("Curries");
    choices << AdminAiImageChoice{"catalog", "dark"};
    // This reply has image_url at the top level and as a path on the server, where the one before
    // had it under data and as a data: URL. Both shapes have to work.
    posWait(category.generateImage());
    const QJsonObject sentCategory = jsonOf(rig.server.requestsTo("POST", "/ai/menu/generate-image").last());
    QCOMPARE(sentCategory.value("keywords").toString(),
             QStringLiteral("Representative food assortment for the Curries menu category. dark"));
    QCOMPARE(sentCategory.value("category_name").toString(), QStringLiteral("Curries"));
    QCOMPARE(category.image()->bytes, png);
    QCOMPARE(category.image()->mimeType, QStringLiteral("image/png"));

    // Custom style without words is refused in the sheet.
    QCOMPARE(AdminMenuKit::instance()->styleRefusal("custom", "  "), QStringLiteral("Add a few words for a custom image."));
    // Only the custom style depends on the words; the others may go without.
    QCOMPARE(AdminMenuKit::instance()->styleRefusal("hero", ""), QString());

    // Busy while a pick runs; a form closed meanwhile keeps nothing.
    AdminMenuEditForm closing(&controller, request, photos);
    // Returns while the pick is still waiting at its gate, which is what makes busy() visible.
    closing.pickPhoto();
    QVERIFY(closing.busy());
    closing.close();
    // The pick delivers its file only after close(). The form has to notice that it was closed and
    // leave the picture alone.
    emit pickGate->arrived();
    QCoreApplication::processEvents();
    QVERIFY(!closing.hasImage());
    // The camera failing ends in its toast; the earlier photo stays.
    item.takePhoto();
    QCOMPARE(toasts.takeLast(), QStringLiteral("Could not open the camera. Check camera permissions and try again."));
    QCOMPARE(item.image()->bytes, png);
    // A failure must also end the busy state, or the photo buttons would stay locked.
    QVERIFY(!item.busy());
}

// The limit is on the wait for a camera to open. The open itself cannot be cancelled, so its
// answer may still come later and has to be dealt with.
void TestAdminMenuEditor::webcamThatNeverStartsEndsTheWait()
{
    auto source = std::make_shared<ScriptedSource>();
    source->names = {"Stuck"};
    source->gated = true;
    AdminPhotoCameraState state(source);
    // Shortened so that the test meets the limit quickly; the gate stays shut far past it.
    state.setOpenLimit(std::chrono::milliseconds(50));
    state.begin();
    QVERIFY(state.error().isEmpty());
    QTRY_COMPARE(state.error(),
                 QStringLiteral("Could not open the camera. Check camera permissions and close other apps using it."));
    QVERIFY(state.showRetry());
    // The late answer is not taken up and its webcam is freed.
    emit source->gates.last()->arrived();
    // The camera that came too late is released at once, since a webcam nobody shows would stay
    // switched on and blocked for others.
    QTRY_COMPARE(source->released, 1);
    QVERIFY(!state.hasController());
    // Retry with a camera that does answer clears the message.
    source->gated = false;
    // The gate is off now, so this open can finish, and the success has to take the old message
    // away.
    state.retry();
    QTRY_VERIFY(state.hasController());
    QVERIFY(state.error().isEmpty());
    state.end();
}

// Each open belongs to the latest request only: when a camera arrives after a newer one was asked
// for, it is released instead of shown. The released count after each step proves that no webcam
// is left on.
void TestAdminMenuEditor::webcamTicketsLifecycleAndNoCamera()
{
    auto source = std::make_shared<ScriptedSource>();
    source->names = {"A", "B", "C"};
    source->gated = true;
    {
        AdminPhotoCameraState state(source);
        state.begin();
        QCOMPARE(state.cameraLabels(), (QStringList{"Camera 1", "Camera 2", "Camera 3"}));
        QVERIFY(state.showPicker());
        // Two quick changes: only the second camera stays open.
        state.selectCamera(1);
        state.selectCamera(2);
        // One open from begin() and one from each change of camera, none of them finished.
        QCOMPARE(source->gates.size(), 3);
        // All three are answered now, in the order they were asked for. Only the last may be kept.
        for (const auto &gate : source->gates)
            emit gate->arrived();
        QTRY_VERIFY(state.hasController());
        QCOMPARE(state.controller(), std::static_pointer_cast<MenuCameraController>(source->made.last()));
        // The first two cameras were opened for requests already replaced, so both are released on
        // arrival.
        QCOMPARE(source->released, 2);

        // A resume during a capture opens nothing; the capture still ends the dialog.
        QSignalSpy done(&state, &AdminPhotoCameraState::captured);
        state.capture();
        QVERIFY(state.capturing());
        QCOMPARE(state.captureText(), QStringLiteral("Taking photo…"));
        state.applicationStateChanged(Qt::ApplicationActive);
        // Still the three opens from before: the return to the front must not replace the camera
        // that is taking the picture.
        QCOMPARE(source->opened.size(), 3);
        // The picture is ready only now, after the resume, and captured() still has to follow.
        emit source->made.last()->captureGate->arrived();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(state.result()->bytes, QByteArray("JPEG"));

        // Another window in front releases the webcam; coming back reopens it.
        state.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!state.hasController());
        // The two dropped earlier and now the one in use, released as soon as the window loses the
        // front.
        QCOMPARE(source->released, 3);
        state.applicationStateChanged(Qt::ApplicationActive);
        // Coming back has asked for a fourth open with a gate of its own, which is the last in the
        // list.
        emit source->gates.last()->arrived();
        QTRY_VERIFY(state.hasController());
        state.end();
        // Four opened and four released, so ending the dialog leaves nothing on.
        QCOMPARE(source->released, 4);
    }

    // A failed capture keeps the camera open with the error under it.
    auto one = std::make_shared<ScriptedSource>();
    one->names = {"Only"};
    AdminPhotoCameraState single(one);
    single.begin();
    QVERIFY(!single.showPicker());
    // Needs no wait: the source is not gated, so the open finishes within begin(). A single camera
    // also leaves nothing to pick from.
    QVERIFY(single.hasController());
    // Set on the camera already in use, before its gate is opened, which is when capture() looks
    // at it.
    one->made.last()->captureFails = true;
    single.capture();
    emit one->made.last()->captureGate->arrived();
    QTRY_COMPARE(single.error(), QStringLiteral("Could not take the photo. Please try again."));
    QVERIFY(single.hasController());
    // The camera still works and the user can simply press again; Retry is for a camera that could
    // not be opened.
    QVERIFY(!single.showRetry());

    // The real devices: no camera here; Retry asks the platform again.
    AdminPhotoCameraState real;
    // No source is passed, so the platform is asked. The message checked next holds only on a
    // machine without a camera.
    real.begin();
    QTRY_COMPARE(real.error(), QStringLiteral("No camera connected. Connect a webcam or use Update photo."));
    QVERIFY(real.showRetry());
    auto none = std::make_shared<ScriptedSource>();
    AdminPhotoCameraState empty(none);
    empty.begin();
    // A source without names takes the same way as the platform with no devices. begin() asks once
    // and Retry asks again, so a webcam plugged in meanwhile can be found.
    QCOMPARE(none->listed, 1);
    empty.retry();
    QCOMPARE(none->listed, 2);
    QVERIFY(empty.showRetry());
}

// The class with Q_OBJECT is declared in a source file and not in a header, so the generated moc
// code has to be included at the end, after the class is known.
QTEST_MAIN(TestAdminMenuEditor)
#include "tst_admin_menu_editor.moc"
