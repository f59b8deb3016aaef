// The menu import page's state over the real controller and the loopback server:
// load, pick, upload, status checks, review, publishing and the spreadsheet export.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "screens/admin/menu_import/menu_import_progress_clock.h"
#include "services/pos_user_facing_error.h"

using namespace ctl_fixture;

namespace {

// The paths built below are plain joins onto this, so it carries no trailing slash. The publishing
// test also cuts it off recorded paths by its length to get short names such as "/9/confirm".
const QByteArray importBase = "/api/v1/admin/menu-import";
const QByteArray scopedPath = "/api/v1/auth/scoped-token";

// Text that does not parse gives an empty array here, not a failure, so a typing slip in a literal
// shows up as missing rows in the check that follows.
QJsonArray parseArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// The suffix brings its own slash, as in ip("/17"). With no suffix this is the address that
// uploads are posted to.
QByteArray ip(const char *suffix = "")
{
    return importBase + suffix;
}

// The undefined default leaves the active_import key out altogether, which is how the server says
// that no import is running. A JSON null passed here would still be inserted as a key.
QJsonObject caps(const QJsonObject &capabilities, const QJsonValue &active = QJsonValue::Undefined)
{
    QJsonObject data{{"capabilities", capabilities}};
    if (!active.isUndefined())
        data.insert("active_import", active);
    return wrapped(data);
}

// The price is a QJsonValue because drafts carry it both as a number and as text: 20 and "20" are
// both used below. An ordinary row has no _delete key at all, not one set to false.
QJsonObject row(const char *category, const char *name, const QJsonValue &price, bool removed = false)
{
    QJsonObject r{{"category_name", category}, {"item_name", name}, {"price", price}};
    if (removed)
        r.insert("_delete", true);
    return r;
}

// With no rows the draft_rows key is left out. That lets a test serve a "ready" import whose rows
// have not arrived yet, as the upload test does.
QJsonObject record(int id, const char *status, const QJsonArray &rows = {})
{
    QJsonObject r{{"id", id}, {"status", status}, {"filename", "menu.csv"}};
    if (!rows.isEmpty())
        r.insert("draft_rows", rows);
    return r;
}

// Dialog answers and notices, recorded.
struct Answers
{
    // An empty optional stands for a dialog closed without a choice, so a fresh Answers cancels
    // the file, save, sheet and edit dialogs and declines confirmations.
    std::optional<QString> openPath;
    std::optional<QString> savePath;
    std::optional<MenuFilePick> pick;
    std::optional<QJsonObject> edited;
    QStringList toasts;
    QStringList openLabels;
    int photoRequests = 0;
    bool confirmAnswer = false;
    QStringList questions;
};

// The lambdas hold the answers by shared pointer and read them when the dialog is opened. A test
// can therefore change an answer after the state has been built, and the answers last as long as
// the state's copy of these callbacks.
MenuImportPlatform platformFor(std::shared_ptr<Answers> answers)
{
    MenuImportPlatform p;
    p.openFile = [answers](QString label, QStringList, QStringList) -> QCoro::Task<std::optional<QString>> {
        answers->openLabels << label;
        const std::optional<QString> path = answers->openPath;
        co_return path;
    };
    p.takePhoto = [answers]() -> QCoro::Task<std::optional<PosMemoryFile>> {
        ++answers->photoRequests;
        // Thrown inside the coroutine, so the error reaches whoever awaits the task, as a real
        // refusal by the device would.
        throw std::runtime_error("Camera permission denied");
        // Never reached, but its co_return is what makes this lambda a coroutine. Without it the
        // throw would escape from the plain call instead of from the awaited task.
        co_return std::nullopt;
    };
    p.fileSheet = [answers]() -> QCoro::Task<std::optional<MenuFilePick>> {
        const std::optional<MenuFilePick> pick = answers->pick;
        co_return pick;
    };
    // The row offered for editing is ignored. The dialog's answer is whatever object the test has
    // stored, even if it lacks some of the fields.
    p.editRow = [answers](QJsonObject) -> QCoro::Task<std::optional<QJsonObject>> {
        const std::optional<QJsonObject> edited = answers->edited;
        co_return edited;
    };
    p.saveFile = [answers](QString) -> QCoro::Task<std::optional<QString>> {
        const std::optional<QString> path = answers->savePath;
        co_return path;
    };
    p.toast = [answers](QString message, int) { answers->toasts << message; };
    // The title is recorded before the answer is given, so a test can tell "asked and declined"
    // from "not asked".
    p.confirm = [answers](PosConfirmRequest request) -> QCoro::Task<bool> {
        answers->questions << request.title;
        const bool yes = answers->confirmAnswer;
        co_return yes;
    };
    // A fixed day, so nothing that depends on the date differs from one run to the next.
    p.today = []() { return QDate(2026, 3, 5); };
    return p;
}

struct Page
{
    // The state is given plain pointers to the rig's controller and api, so the Rig must outlive
    // the Page. The tests get this by declaring the Rig first.
    Rig &rig;
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    std::unique_ptr<AdminMenuImportScreenState> state;
    // Tokens handed out so far, in order. Their numbers let a test read from an Authorization
    // header which token a request used.
    QStringList issued;

    // The delays asked for between status checks, in whole seconds before scaling. It is shared
    // with the timing callback, which keeps its own reference.
    std::shared_ptr<QList<int>> scheduled = std::make_shared<QList<int>>();

    // Sets a capabilities reply with no active import. A test that wants another reply must set it
    // after building the Page, or this one replaces it.
    explicit Page(Rig &r, const QJsonObject &capabilities = {}, MenuImportConfig config = {}) : rig(r)
    {
        // Renewing a token gives the next number: the first request gets admin-1, the next
        // admin-2. The handler uses this Page's list, so the Page has to be alive while tokens are
        // requested.
        rig.server.setHandler("POST", scopedPath, [this](const RecordedRequest &) {
            issued << QStringLiteral("admin-%1").arg(issued.size() + 1);
            return FakeReply::json(200, wrapped(QJsonObject{{"token", issued.last()}}));
        });
        rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps(capabilities)));
        MenuImportTimings timings;
        // A 3 second wait between status checks takes 3 ms here, while the recorded delays keep
        // their real values.
        timings.scale = 0.001; // seconds become milliseconds
        timings.onPollScheduled = [list = scheduled](std::chrono::seconds delay) { list->append(int(delay.count())); };
        state = std::make_unique<AdminMenuImportScreenState>(rig.controller.get(), rig.api.get(), config,
                                                             platformFor(answers), timings);
    }

    // Blocks until the task has ended, for steps where the test holds the task itself and need not
    // watch the busy flag.
    void run(QCoro::Task<void> task) { posWait(std::move(task)); }
    void load()
    {
        // The call only starts the load, so the end is watched for through the state. A timeout
        // leaves this helper but not the test, whose later checks still run on a half loaded page.
        state->load();
        QTRY_VERIFY_WITH_TIMEOUT(state->loaded() && !state->busy(), 30000);
    }
    void settle()
    {
        // Passes at once when the state is not busy, so it belongs directly after the call that
        // starts the work. It waits for the work to end, not for it to succeed.
        QTRY_VERIFY_WITH_TIMEOUT(!state->busy(), 30000);
    }
};

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // An existing file of that name is emptied first. The bytes are flushed and the file closed
    // when it goes out of scope, so the returned full path is ready for the page to read.
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// The server holds this import as a draft in review, which can be saved and discarded.
void serveDraft(Rig &rig, int id, const QJsonArray &rows)
{
    // Call this after building the Page, whose constructor sets its own capabilities reply.
    const QByteArray path = ip("/") + QByteArray::number(id);
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(id, "draft", rows))));
    // The answer repeats the rows given here, not those in the request. A check on what was saved
    // must therefore look at the recorded request.
    rig.server.setReply("PUT", path + "/draft", FakeReply::json(200, wrapped(record(id, "draft", rows))));
    rig.server.setReply("POST", path + "/cancel", FakeReply::json(200, wrapped(QJsonObject{})));
}

// The picture flag has to be the boolean true; the refusal cases below show that the text "true"
// does not count.
const QJsonObject allFiles{{"ai_assist_available", true}, {"image_import_available", true}};

} // namespace

// A slot builds its own rig and page where it needs them, so server replies and recorded requests
// do not carry over between tests. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class TestMenuImportState : public QObject
{
    Q_OBJECT

private slots:
    void loadRenewsAnExpiredTokenAndTakesUpTheActiveImport();
    void csvUploadRetriedAfter429AndFollowedToReview();
    void pickRefusals_data();
    void pickRefusals();
    void saveValidatesThenSendsEveryRow();
    void confirmPublishesAndRefreshesTheBootstrapOnce();
    void cancelAndRowPicture();
    void discardAsksWhenTheDraftHoldsEdits_data();
    void discardAsksWhenTheDraftHoldsEdits();
    void failedStatusChecksBackOff();
    void anotherSessionIsRefused();
    void sourcesWhileAnImportRuns();
    void reviewFilterAndCounts();
    void exportedSheetReviewsAsItsRows();
    void progressCard();
    void stepOfEachStatus_data();
    void stepOfEachStatus();
    void fileSizes();
    void exportNamesAndSaving_data();
    void exportNamesAndSaving();
    void exportWritesTheLiveMenu();
};

void TestMenuImportState::loadRenewsAnExpiredTokenAndTakesUpTheActiveImport()
{
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    // A queued reply is used once and before the standing one, so the first read is refused with
    // 401 and the repeated read succeeds.
    rig.server.enqueueReply("GET", ip("/capabilities"), FakeReply::json(401, QJsonObject{{"message", "expired"}}));
    // The status is capitalised here and in small letters in the follow-up below; both have to be
    // read as the same status.
    rig.server.setReply("GET", ip("/capabilities"),
                        FakeReply::json(200, caps(allFiles, record(5, "Processing", {row("A", "B", 1)}))));
    rig.server.setReply("GET", ip("/5"), FakeReply::json(200, wrapped(record(5, "processing"))));
    QCOMPARE(page.state->phase(), QStringLiteral("loading"));
    page.load();
    QCOMPARE(page.state->error(), QString());
    const QList<RecordedRequest> capabilities = rig.server.requestsTo("GET", ip("/capabilities"));
    // Exactly two reads: one refused with the first token and one repeated with a new token. A
    // third would mean that the renewal loops.
    QCOMPARE(capabilities.size(), 2);
    QCOMPARE(capabilities[0].header("Authorization"), QByteArray("Bearer admin-1"));
    QCOMPARE(capabilities[1].header("Authorization"), QByteArray("Bearer admin-2"));
    QVERIFY(page.state->aiAssist());
    // "Processing" with rows is read, not reviewed: the status check follows in 3 s.
    QCOMPARE(page.state->phase(), QStringLiteral("reading"));
    QVERIFY(!page.state->readsWithAi()); // a spreadsheet found on opening goes by its columns
    QVERIFY(!page.state->reviewing());
    // The check is due 3 ms after loading at this scale, so the default timeout leaves ample room.
    QTRY_VERIFY(rig.server.requestsTo("GET", ip("/5")).size() >= 1);
}

void TestMenuImportState::csvUploadRetriedAfter429AndFollowedToReview()
{
    Rig rig;
    rig.startSignedIn();
    Page page(rig, allFiles);
    page.load();
    page.answers->openPath = writeFile(rig.dir, "menu.csv", "category_name,item_name,price\r\nTea,Chai,20\r\n");
    // The first upload meets the rate limit, and the repeat gets the standing reply set next.
    rig.server.enqueueReply("POST", ip(),
                            FakeReply::json(429, QJsonObject{{"message", "Too many"}}).withHeader("Retry-After", "2"));
    // The ID comes as text, not as a number, and must still lead to status checks on /17.
    rig.server.setReply("POST", ip(), FakeReply::json(200, wrapped(QJsonObject{{"import_id", "17"}})));
    // Three status answers in turn: still processing, ready without rows, ready with rows. Review
    // may open only on the third, as "ready" alone gives nothing to review. That is why three
    // checks are counted below.
    rig.server.enqueueReply("GET", ip("/17"), FakeReply::json(200, wrapped(record(17, "processing"))));
    rig.server.enqueueReply("GET", ip("/17"), FakeReply::json(200, wrapped(record(17, "ready"))));
    rig.server.setReply("GET", ip("/17"),
                        FakeReply::json(200, wrapped(record(17, "ready", {row("Tea", "Chai", "20")}))));

    page.state->pickFile();
    // pickFile returns before the upload is done, so the wait covers the refused upload, its
    // repeat and the status checks.
    QTRY_VERIFY_WITH_TIMEOUT(page.state->reviewing(), 30000);
    QCOMPARE(page.answers->openLabels, QStringList{"Menu files"});
    const QList<RecordedRequest> uploads = rig.server.requestsTo("POST", ip());
    // Both attempts are examined below, because the repeat has to carry the same complete form as
    // the first.
    QCOMPARE(uploads.size(), 2);
    for (const RecordedRequest &upload : uploads) {
        // The multipart field must be 0 even though the server offers AI: a CSV file is read by
        // its columns.
        QVERIFY(upload.body.contains("name=\"ai_assist\"\r\n\r\n0\r\n"));
        QVERIFY(upload.body.contains("filename=\"menu.csv\""));
        // Only the bare file name may leave the machine, not the local folder it came from.
        QVERIFY(!upload.body.contains(rig.dir.path().toUtf8()));
    }
    QCOMPARE(page.state->error(), QString()); // the rate limit left no message
    QVERIFY(!page.state->aiAssist());
    QVERIFY(!page.state->readsWithAi()); // its progress says so, though AI is available
    QCOMPARE(rig.server.requestsTo("GET", ip("/17")).size(), 3);
    QCOMPARE(page.state->phase(), QStringLiteral("review"));
    // Review waits for the user, so no further status check may be pending.
    QVERIFY(!page.state->pendingPollSeconds());
}

void TestMenuImportState::pickRefusals_data()
{
    QTest::addColumn<QJsonObject>("capabilities");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // With no limit in the capabilities, 20 MB applies: 20 × 1024 × 1024 = 20971520 bytes. One
    // byte more is refused.
    QTest::newRow("one byte over 20 MB") << QJsonObject{} << "menu.csv" << qint64(20971521)
                                         << "Choose a file smaller than 20.0 MB.";
    // The limit itself is allowed. An empty message in this table stands for a file that is
    // accepted and sent.
    QTest::newRow("exactly 20 MB passes") << QJsonObject{} << "menu.csv" << qint64(20971520) << "";
    // The server states its limit in KB: 1536 / 1024 = 1.5 MB. The file is one byte longer than
    // that.
    QTest::newRow("1.5 MB limit") << QJsonObject{{"max_upload_kb", 1536}} << "menu.csv" << qint64(1536 * 1024 + 1)
                                  << "Choose a file smaller than 1.5 MB.";
    // The accepted list may mix extensions and MIME types. An xlsx file matches neither entry, and
    // the message repeats the list as the server wrote it.
    QTest::newRow("type not accepted") << QJsonObject{{"accepted_mimes", QJsonArray{"pdf", "text/csv"}}} << "menu.xlsx"
                                       << qint64(10) << "This file type is not accepted. Supported types: pdf, text/csv";
    QTest::newRow("PDF off") << QJsonObject{{"pdf_import_available", false}} << "menu.pdf" << qint64(10)
                             << "PDF import is unavailable.";
    // Only a real false switches PDF off in these cases; a text value, whatever it says, does not.
    // Pictures go the other way and need a real true, as the next row shows.
    QTest::newRow("PDF Disabled in capitals passes") << QJsonObject{{"pdf_import_available", "Disabled"}} << "menu.pdf"
                                                     << qint64(10) << "";
    QTest::newRow("picture needs the boolean") << QJsonObject{{"image_import_available", "true"}} << "menu.png"
                                               << qint64(10) << "Image import is unavailable.";
}

void TestMenuImportState::pickRefusals()
{
    QFETCH(QJsonObject, capabilities);
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    Rig rig;
    rig.startSignedIn();
    Page page(rig, capabilities);
    page.load();
    QFile big(rig.dir.filePath(file));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // Gives the file its length without building 20 MB of bytes in the test. The content does not
    // matter, since the reply is fixed.
    QVERIFY(big.resize(size));
    big.close();
    page.answers->openPath = big.fileName();
    // "abc" is no usable ID, so an accepted file ends in an error too. Both kinds of case can then
    // wait for the same thing, an error that is not empty.
    rig.server.setReply("POST", ip(), FakeReply::json(200, wrapped(QJsonObject{{"import_id", "abc"}})));
    page.state->pickFile();
    // 20 MB is read and sent before the answer: slow under a sanitizer, so
    // the wait is for the outcome, with a limit that stands for "never".
    QTRY_VERIFY_WITH_TIMEOUT(!page.state->error().isEmpty(), 60000);
    // The error can be seen before the work has wound up; the request counts below are read once
    // the state is no longer busy.
    page.settle();
    if (message.isEmpty()) {
        // Accepted and sent; the server's answer without a usable id ends it.
        QCOMPARE(page.state->error(), QStringLiteral("The server did not return an import ID."));
        QCOMPARE(rig.server.requestsTo("POST", ip()).size(), 1);
    } else {
        QCOMPARE(page.state->error(), message);
        // A refused file must be stopped on this side, before anything is sent.
        QCOMPARE(rig.server.requestsTo("POST", ip()).size(), 0);
    }
}

void TestMenuImportState::saveValidatesThenSendsEveryRow()
{
    Rig rig;
    rig.startSignedIn();
    // The second row lacks a name and a price but is marked as removed, so the check has to pass
    // over it. It is still sent with the others.
    const QJsonArray rows{row("Tea", "Chai", "20"), row("Tea", "", "", true)};
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(8, "draft", rows))));
    Page page(rig);
    // Set again because building the Page replaced the reply set before it.
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(8, "draft", rows))));
    rig.server.setReply("PUT", ip("/8/draft"), FakeReply::json(200, wrapped(record(8, "draft", rows))));
    page.load();
    QVERIFY(page.state->reviewing());

    QSignalSpy toFix(page.state.get(), &AdminMenuImportScreenState::rowToFix);
    // This search matches no row, so the row at fault would be hidden. The refused save has to
    // clear the search for the user to see it.
    page.state->setSearchText("no such item");
    // A negative number, nothing, a decimal comma and a word: none is a usable price. Each value
    // is refused twice, once by saving and once by publishing.
    for (const char *bad : {"-1", "", "12,50", "abc"}) {
        page.state->setRowValue(0, "price", bad);
        page.state->saveDraft();
        page.settle();
        // The refusal names the row and its field; retrying cannot mend it, so no Retry.
        QCOMPARE(page.state->error(), QStringLiteral("Each item needs a category, name, and valid non-negative price. "
                                                     "Item 1 (Chai) needs a price of 0 or more, such as 12.50."));
        QVERIFY(!page.state->errorRetry());
        QCOMPARE(page.state->refusedRow(), 0);
        QCOMPARE(page.state->refusedField(), QStringLiteral("price"));
        QCOMPARE(page.state->searchText(), QString()); // the row is not hidden by a search
        page.state->confirm();
        page.settle();
    }
    // Four bad prices times two attempts, save and confirm, make eight signals. A repeated refusal
    // of the same row must signal again, so that the page goes back to it.
    QCOMPARE(toFix.size(), 8);
    QCOMPARE(toFix.last().value(0).toInt(), 0);
    // A name of spaces counts as empty. The price is still "abc" from the loop, yet the message
    // speaks of the name, so the name is checked before the price. With no name to quote, the row
    // is given by number alone.
    page.state->setRowValue(0, "item_name", " ");
    page.state->saveDraft();
    page.settle();
    QVERIFY2(page.state->error().endsWith(" Item 1 needs a name."), qPrintable(page.state->error()));
    QCOMPARE(page.state->refusedField(), QStringLiteral("item_name"));
    page.state->setRowValue(0, "item_name", "Chai");
    page.state->setRowValue(0, "price", " ");
    // Price and category are now both blank. Mending the price below must move the mark on to the
    // category without another save, and mending that as well clears it.
    page.state->setRowValue(0, "category_name", "  ");
    // Nothing may have reached the server so far, neither a draft nor a publish request.
    QCOMPARE(rig.server.requestsTo("PUT", ip("/8/draft")).size(), 0);
    QCOMPARE(rig.server.requestsTo("POST", ip("/8/confirm")).size(), 0);

    page.state->setRowValue(0, "price", "12.5");
    QCOMPARE(page.state->refusedField(), QStringLiteral("category_name"));
    page.state->setRowValue(0, "category_name", "Tea");
    // Fixed: the mark goes with the fault.
    QCOMPARE(page.state->refusedRow(), -1);
    page.state->saveDraft();
    page.settle();
    QCOMPARE(page.state->error(), QString());
    const QJsonArray sent = rig.server.requestsTo("PUT", ip("/8/draft")).last().jsonBody().value("rows").toArray();
    QCOMPARE(sent.size(), 2);
    // The price goes out as the text that was typed, not turned into a number.
    QCOMPARE(sent[0].toObject().value("price").toString(), QStringLiteral("12.5"));
    // The removed row is sent with its mark rather than left out, so the row positions stay the
    // same on both sides.
    QCOMPARE(sent[1].toObject().value("_delete"), QJsonValue(true));
    // One toast in all: the refused attempts above must not have claimed a save.
    QCOMPARE(page.answers->toasts, QStringList{"Draft edits saved"});

    // The details dialog turns every value into trimmed text; removing twice restores.
    QJsonObject edited;
    edited.insert("item_name", " Masala chai ");
    edited.insert("price", "20");
    page.answers->edited = edited;
    page.run(page.state->editTask(0));
    QCOMPARE(page.state->rows()[0].value("item_name"), QJsonValue("Masala chai"));
    // The dialog's answer had no variant_name, and the row ends up with empty text there, not with
    // a missing value.
    QCOMPARE(page.state->rows()[0].value("variant_name"), QJsonValue(""));
    // This row arrived removed, so the first toggle brings it back and the second removes it
    // again.
    page.state->toggleRemoved(1);
    QCOMPARE(page.state->rows()[1].value("deleted"), QJsonValue(false));
    page.state->toggleRemoved(1);
    QCOMPARE(page.state->rows()[1].value("_delete"), QJsonValue(true));
}

void TestMenuImportState::confirmPublishesAndRefreshesTheBootstrapOnce()
{
    Rig rig;
    rig.startSignedIn({"access_pos", "view_menu", "manage_menu"});
    const QJsonArray rows{row("Tea", "Chai", 20)};
    // The back office behind the page (its Modifiers page) holds the menu from before the import.
    const QByteArray adminMenuPath = "/api/v1/pos/admin/menu";
    rig.server.setReply("GET", adminMenuPath, FakeReply::json(200, wrapped(QJsonObject{
        {"categories", QJsonArray()}, {"time_slots", QJsonArray()}, {"modifiers", QJsonArray()}})));
    // The menu cache belongs to the class, not to one controller, so it is emptied here to keep an
    // earlier test's menu from answering this one's reads.
    PosAdminController::resetMenuCacheForTesting();
    // Not called below, but it has to be alive while the import is published: it is the one
    // expected to read the menu again.
    PosAdminController backOffice(rig.api.get(), rig.controller.get());
    Page page(rig);
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(9, "draft", rows))));
    rig.server.setReply("PUT", ip("/9/draft"), FakeReply::json(200, wrapped(record(9, "draft", rows))));
    rig.server.setReply("POST", ip("/9/confirm"), FakeReply::json(200, wrapped(QJsonObject{})));
    // One check finds the import still running, and the next finds it completed.
    rig.server.enqueueReply("GET", ip("/9"), FakeReply::json(200, wrapped(record(9, "importing"))));
    QJsonObject done = record(9, "completed");
    done.insert("result", QJsonObject{{"items_created", 4}});
    rig.server.setReply("GET", ip("/9"), FakeReply::json(200, wrapped(done)));
    page.load();
    // Both counts are taken after loading, so the requests made by signing in and opening the page
    // are left out of the comparison.
    const int bootstrapsBefore = rig.requestsTo("GET", bootstrapPath);

    const int menuReadsBefore = rig.requestsTo("GET", adminMenuPath);
    page.state->confirm();
    QTRY_COMPARE_WITH_TIMEOUT(page.state->phase(), QStringLiteral("live"), 30000);
    page.settle();
    // The refresh may follow the change of phase, so it is waited for. Exactly one more is
    // expected, though the status was checked twice.
    QTRY_COMPARE(rig.requestsTo("GET", bootstrapPath), bootstrapsBefore + 1);
    QTRY_COMPARE(rig.requestsTo("GET", adminMenuPath), menuReadsBefore + 1);
    QStringList order;
    for (const RecordedRequest &request : rig.server.requests()) {
        // Keeps this import's own requests and drops the base path, which turns a full path into
        // "PUT /9/draft". Token, bootstrap and menu requests come in between and would blur the
        // order.
        if (request.path.startsWith(importBase + "/9"))
            order << request.method + " " + request.path.mid(importBase.size());
    }
    // The draft is saved before it is confirmed, so that the latest edits are what gets published.
    // Two status checks follow, and none after "completed".
    QCOMPARE(order, (QStringList{"PUT /9/draft", "POST /9/confirm", "GET /9", "GET /9"}));
    // The rows went with the draft, so the confirmation itself has nothing to carry.
    QCOMPARE(rig.server.requestsTo("POST", ip("/9/confirm"))[0].jsonBody(), QJsonObject{});
    QCOMPARE(page.state->resultTiles()[0].toMap().value("value").toString(), QStringLiteral("4"));
    QVERIFY(!page.state->pendingPollSeconds());
    QTRY_COMPARE(rig.requestsTo("GET", bootstrapPath), bootstrapsBefore + 1);
}

void TestMenuImportState::cancelAndRowPicture()
{
    Rig rig;
    rig.startSignedIn();
    const QJsonArray rows{row("Tea", "Chai", 20), row("Tea", "Bun", 10)};
    Page page(rig);
    serveDraft(rig, 4, rows);
    QJsonArray withPicture = rows;
    // Qt's JSON values are copies, so the changed row has to be put back into the array.
    QJsonObject second = rows[1].toObject();
    second.insert("image_url", "https://img.example/bun.png");
    withPicture[1] = second;
    rig.server.setReply("POST", ip("/4/draft-image"),
                        FakeReply::json(200, wrapped(QJsonObject{{"draft_rows", withPicture}})));
    page.load();

    // An edit that has not been saved. Adding a picture must send it to the server as well, which
    // the single PUT below shows.
    page.state->setRowValue(1, "item_name", "Sweet bun");
    // The start of a PNG signature is enough, as nothing here decodes the picture. The hex escape
    // ends at P, which is not a hex digit.
    page.answers->openPath = writeFile(rig.dir, "bun.png", "\x89PNG");
    page.state->rowImage(1);
    page.settle();
    QCOMPARE(page.state->error(), QString());
    QCOMPARE(page.answers->openLabels, QStringList{"Images"});
    const QList<RecordedRequest> puts = rig.server.requestsTo("PUT", ip("/4/draft"));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts[0].jsonBody().value("rows").toArray()[1].toObject().value("item_name"), QJsonValue("Sweet bun"));
    // value(0) gives an empty request when none was sent, so the check on its body fails instead
    // of the test crashing.
    const RecordedRequest image = rig.server.requestsTo("POST", ip("/4/draft-image")).value(0);
    // The picture is matched to its row by position, counted from 0, so this is the second row.
    QVERIFY(image.body.contains("name=\"row_index\"\r\n\r\n1\r\n"));
    QCOMPARE(page.state->rows()[1].value("image_url"), QJsonValue("https://img.example/bun.png"));

    // The draft has been edited, so discarding it asks first, and this is the yes.
    page.answers->confirmAnswer = true;
    page.state->cancelImport();
    page.settle();
    QCOMPARE(page.state->phase(), QStringLiteral("discarded"));
    QCOMPARE(page.state->endedTitle(), QStringLiteral("Import discarded"));
    QVERIFY(!page.state->pendingPollSeconds());
    page.state->startOver();
    QCOMPARE(page.state->phase(), QStringLiteral("sources"));
}

void TestMenuImportState::discardAsksWhenTheDraftHoldsEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("discarded");
    // No question is asked, so the prepared "no" has no effect and the draft is discarded.
    QTest::newRow("untouched draft goes at once") << "" << false << false << true;
    QTest::newRow("typed price, keep editing") << "price" << false << true << false;
    QTest::newRow("removed row, discard") << "remove" << true << true << true;
    // Saving does not make the edits disposable: discarding would still lose work, so the question
    // is asked as before.
    QTest::newRow("saved edits, keep editing") << "saved" << false << true << false;
}

void TestMenuImportState::discardAsksWhenTheDraftHoldsEdits()
{
    QFETCH(QString, edit);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, discarded);
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    serveDraft(rig, 4, {row("Tea", "Chai", 20), row("Tea", "Bun", 10)});
    page.load();
    // The "saved" case also begins with a typed price; the save further down sets it apart from
    // "price".
    if (edit == u"price" || edit == u"saved")
        page.state->setRowValue(0, "price", "25");
    if (edit == u"remove")
        page.state->toggleRemoved(1);
    if (edit == u"saved") {
        page.state->saveDraft();
        page.settle();
        QCOMPARE(page.state->error(), QString());
    }
    page.answers->confirmAnswer = answer;
    page.state->cancelImport();
    page.settle();
    QCOMPARE(page.answers->questions, asked ? QStringList{"Discard draft?"} : QStringList{});
    // Declining must leave the server's draft alone, so the cancel request is counted as well as
    // the phase.
    QCOMPARE(rig.server.requestsTo("POST", ip("/4/cancel")).size(), discarded ? 1 : 0);
    QCOMPARE(page.state->phase(), discarded ? QStringLiteral("discarded") : QStringLiteral("review"));
    QCOMPARE(page.state->error(), QString());
    if (edit == u"price")
        QCOMPARE(page.state->rows()[0].value("price"), QJsonValue("25")); // the typing is still there
}

void TestMenuImportState::failedStatusChecksBackOff()
{
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(6, "queued"))));
    // A standing reply, so the status checks go on failing until it is replaced below.
    rig.server.setReply("GET", ip("/6"), FakeReply::json(503, QJsonObject{{"message", "busy"}}));
    page.load();
    QTRY_VERIFY_WITH_TIMEOUT(page.state->pollFailures() >= 1, 30000);
    QCOMPARE(page.state->error(),
             QStringLiteral("Unable to refresh import progress. Your menu is uploaded. Checking again automatically."));
    QTRY_VERIFY_WITH_TIMEOUT(page.state->pollFailures() >= 5, 30000);
    // The first 3 is the check planned on loading. After each failure the wait doubles from 3,
    // giving 3, 6, 12, 24, and then stays at 24. More checks may have been planned by now, so only
    // the first six are compared.
    QCOMPARE(page.scheduled->mid(0, 6), (QList<int>{3, 3, 6, 12, 24, 24}));
    // A 503 may pass, but an import that is not found will not come back. The checks must stop and
    // the lasting error replace the "checking again" message.
    rig.server.setReply("GET", ip("/6"), FakeReply::json(404, QJsonObject{{"message", "Import not found."}}));
    const QString notFound = posUserFacingError(PosApiException("Import not found.", 404));
    QTRY_COMPARE_WITH_TIMEOUT(page.state->error(), notFound, 30000);
    QVERIFY(!page.state->pendingPollSeconds());
}

void TestMenuImportState::anotherSessionIsRefused()
{
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(3, "draft", {row("A", "B", 1)}))));
    page.load();
    // The page stays open with the draft of the session that has just ended. A save from it must
    // be refused before a request is made.
    posWait(rig.controller->logout());
    page.state->saveDraft();
    page.settle();
    QCOMPARE(page.state->error(), AdminMenuImportScreenState::reopenMessage);
    QCOMPARE(rig.server.requestsTo("PUT", ip("/3/draft")).size(), 0);
    // Loading again while signed out gives a message of its own, not the request to reopen the
    // page.
    page.state->load();
    page.settle();
    QCOMPARE(page.state->error(), QStringLiteral("Not signed in."));
}

void TestMenuImportState::sourcesWhileAnImportRuns()
{
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    page.load();
    QCOMPARE(page.state->phase(), QStringLiteral("sources"));
    // Closing the file sheet starts nothing; the camera's denial has its own words.
    page.run(page.state->applySourceTask(MenuImportSource::photo));
    QCOMPARE(page.state->phase(), QStringLiteral("sources"));
    // Choosing the camera leads to takePhoto, which throws. The page turns the exception's text
    // into an instruction for the user.
    page.answers->pick = MenuFilePick::camera;
    page.run(page.state->applySourceTask(MenuImportSource::photo));
    QCOMPARE(page.answers->photoRequests, 1);
    QCOMPARE(page.state->error(), QStringLiteral("Allow camera access to photograph the menu."));
    QCOMPARE(page.state->stepLabels(), (QStringList{"File", "Read", "Review", "Live"}));
    // Taking the menu from an outlet page has a link to enter instead of a file to choose, so the
    // first two step names change.
    page.run(page.state->applySourceTask(MenuImportSource::zomato));
    QCOMPARE(page.state->phase(), QStringLiteral("outlet"));
    QVERIFY(page.state->showSteps());
    QCOMPARE(page.state->stepLabels(), (QStringList{"Link", "Fetch", "Review", "Live"}));

    // Loading again picks up a running import. Both ways of starting afresh, choosing a source and
    // the reset token, must then be refused.
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(2, "processing"))));
    page.load();
    page.run(page.state->applySourceTask(MenuImportSource::voice));
    QCOMPARE(page.state->error(), AdminMenuImportScreenState::busyImportMessage);
    page.state->setResetToken(1);
    QCOMPARE(page.state->error(), AdminMenuImportScreenState::busyImportMessage);
}

void TestMenuImportState::reviewFilterAndCounts()
{
    Rig rig;
    rig.startSignedIn();
    // Same category and item as the first row, but with a variant and a modifier. It adds to those
    // two counts and not to the items.
    QJsonObject variant = row("Pasta", "Penne", 9);
    variant.insert("variant_name", "Large");
    variant.insert("modifier_name", "Cheese");
    // No category at all, which has to show up as a blank category of its own.
    QJsonObject missing{{"item_name", "Loose"}, {"price", 1}};
    const QJsonArray rows{row("Pasta", "Penne", 8), variant, row("Pasta", "Fusilli", 8, true), row("Soup", "Tomato", 5),
                          missing};
    Page page(rig);
    rig.server.setReply("GET", ip("/capabilities"), FakeReply::json(200, caps({}, record(1, "draft", rows))));
    page.load();
    const auto values = [&]() {
        QStringList out;
        for (const QVariant &tile : page.state->stats())
            out << tile.toMap().value("value").toString();
        return out;
    };
    // A star marks the selected chip, so one list shows both the labels and the choice.
    const auto chips = [&]() {
        QStringList out;
        for (const QVariant &chip : page.state->categoryChips())
            out << chip.toMap().value("label").toString() + (chip.toMap().value("selected").toBool() ? "*" : "");
        return out;
    };
    const auto shown = [&]() { return page.state->matchingRows(); };
    // Three categories with the blank one, three items (Penne, Tomato, Loose), one variant and one
    // modifier. The removed Fusilli counts in none of them.
    QCOMPARE(values(), (QStringList{"3", "3", "1", "1"})); // the modifier's row is no item of its own
    // Four of the five rows are live. The blank category's chip has no name before its count,
    // hence the leading space.
    QCOMPARE(chips(), (QStringList{"All 4*", "Pasta 2", "Soup 1", " 1"}));
    // The search ignores case and looks at the category too, as none of the three rows has this
    // word in its name.
    page.state->setSearchText("PASTA");
    QCOMPARE(shown(), (QList<int>{0, 1, 2})); // the removed row of that category too
    page.state->setSearchText("");
    // An empty name is a filter of its own, for rows without a category. It is not the same as
    // having no filter.
    page.state->setCategoryFilter(QString(""));
    QCOMPARE(shown(), QList<int>{4});
    page.state->setCategoryFilter(QString("Soup"));
    // Removes the only Soup row while Soup is the chosen filter, so its chip goes away.
    page.state->toggleRemoved(3);
    QCOMPARE(chips().first(), QStringLiteral("All 3*")); // the filter falls back to all
    QCOMPARE(shown().size(), 5);
    page.state->toggleRemoved(3);
    // The choice of Soup was kept while its chip was gone, and it applies again once the row is
    // back.
    QCOMPARE(shown(), QList<int>{3});
    for (int i = 0; i < rows.size(); ++i) {
        // Fusilli is removed already, and toggling it would bring it back.
        if (!page.state->rows()[i].value("_delete").toBool())
            page.state->toggleRemoved(i);
    }
    QCOMPARE(page.state->activeRowCount(), 0);
    QCOMPARE(chips(), QStringList{"All 0*"});
    // Removed rows keep their cards, which leaves the user a way to restore them.
    QCOMPARE(page.state->rowCards().size(), 5);
}

// The app's own export in review: variant and option rows are told apart
// from items, a modifier written on its own is no nameless category and
// does not stop the save, and the published result names what it changed.
void TestMenuImportState::exportedSheetReviewsAsItsRows()
{
    Rig rig;
    rig.startSignedIn();
    // As the export writes them: the item's columns repeated on its variant and option rows.
    const auto sheet = [](std::initializer_list<std::pair<const char *, const char *>> cells) {
        QJsonObject out;
        for (const auto &[key, value] : cells)
            out.insert(key, value);
        return out;
    };
    const QJsonArray rows{
        sheet({{"category_name", "Pizza"}, {"item_name", "Margherita"}, {"price", "9"}}),
        sheet({{"category_name", "Pizza"}, {"item_name", "Margherita"}, {"price", "9"}, {"variant_name", "Large"}, {"variant_price", "12"}}),
        sheet({{"category_name", "Pizza"}, {"item_name", "Margherita"}, {"price", "9"}, {"modifier_name", "Crust"}, {"option_name", "Thin"}, {"option_price_adjustment", "0"}}),
        sheet({{"category_name", "Pizza"}, {"item_name", "Margherita"}, {"price", "9"}, {"modifier_name", "Crust"}, {"option_name", "Stuffed"}, {"option_price_adjustment", "2"}}),
        sheet({{"category_name", "Pizza"}, {"item_name", "Marinara"}, {"price", "8"}}),
        sheet({{"modifier_name", "Dips"}, {"option_name", "Garlic"}, {"option_price_adjustment", "1"}}),
    };
    QCOMPARE(rows.size(), 6); // two items, a variant, two options, the loose modifier's option
    serveDraft(rig, 3, rows);
    Page page(rig);
    serveDraft(rig, 3, rows);
    page.load();
    QVERIFY(page.state->reviewing());
    QStringList tiles;
    for (const QVariant &tile : page.state->stats())
        tiles << tile.toMap().value("value").toString();
    // One category, two items, one variant and two modifiers. Crust counts once though it has two
    // option rows, and the loose Dips adds no category.
    QCOMPARE(tiles, (QStringList{"1", "2", "1", "2"}));
    QCOMPARE(page.state->readyCount(), 2);
    QStringList chips;
    for (const QVariant &chip : page.state->categoryChips())
        chips << chip.toMap().value("label").toString();
    // Chips count rows, not items: five rows name Pizza. The loose modifier is part of "All 6" but
    // gets no chip.
    QCOMPARE(chips, (QStringList{"All 6", "Pizza 5"}));
    QStringList details;
    for (const QVariant &card : page.state->rowCards())
        details << card.toMap().value("detail").toString();
    // The variant shows its own price of 12, not the item's 9 repeated on its row. Options show
    // what they add to the price, with a plus sign even for 0.
    QCOMPARE(details, (QStringList{"", "Variant: Large · 12", "Modifier: Crust · Thin +0", "Modifier: Crust · Stuffed +2",
                                   "", "Modifier: Dips · Garlic +1"}));
    page.state->saveDraft();
    page.settle();
    QCOMPARE(page.state->error(), QString());
    QCOMPARE(rig.server.requestsTo("PUT", ip("/3/draft")).size(), 1);
    // Only the loose modifier left: its row is what goes live, and what the bar counts.
    for (int row = 0; row < 5; ++row)
        page.state->toggleRemoved(row);
    QCOMPARE(page.state->activeRowCount(), 1);
    QCOMPARE(page.state->readyCount(), 1);

    Page live(rig);
    // Set after the second page is built, since its constructor resets the reply. The import is
    // found already completed, so the result is shown from this one answer.
    rig.server.setReply("GET", ip("/capabilities"),
                        FakeReply::json(200, caps({}, QJsonObject{{"id", 4},
                                                                  {"status", "completed"},
                                                                  {"result", QJsonObject{{"updated", 1},
                                                                                         {"updated_names", QJsonArray{"Margherita"}},
                                                                                         {"created_names", QJsonArray{"Affogato", "Calzone"}},
                                                                                         {"failed_rows", parseArray(R"j([
        {"row":6,"name":"Soup","reason":"the price is not an amount"},{"row":9,"reason":"the price is not an amount"}])j")},
                                                                                         {"skipped_rows", parseArray(R"j([
        {"row":2,"name":"Tea","reason":"unchanged"},{"row":3,"name":"Chai (Large)","reason":"size unknown"},
        {"row":4,"name":"Lassi","reason":"unchanged"},{"row":5,"name":"Soda"}])j")}}}})));
    live.load();
    // Every skip and failure is told with the server's reason, one line per reason.
    QCOMPARE(live.state->resultChanges(),
             (QStringList{"Updated: Margherita", "Added: Affogato, Calzone",
                          "Not imported (the price is not an amount): Soup, row 9",
                          "Skipped (unchanged): Tea, Lassi", "Skipped (size unknown): Chai (Large)", "Skipped: Soda"}));
}

void TestMenuImportState::progressCard()
{
    // Figures are rounded and held within 0 to 100, and a number given as text is accepted. -1
    // means that there is no figure, which differs from a negative figure, shown as 0.
    QCOMPARE(AdminMenuImportScreenState::percentOf(37.6), 38);
    QCOMPARE(AdminMenuImportScreenState::percentOf(140), 100);
    QCOMPARE(AdminMenuImportScreenState::percentOf(-5), 0);
    QCOMPARE(AdminMenuImportScreenState::percentOf("12"), 12);
    QCOMPARE(AdminMenuImportScreenState::percentOf(QJsonValue()), -1);
    QCOMPARE(AdminMenuImportScreenState::percentOf("soon"), -1);
    // The bar fills to the server's figure, not to the rounded label.
    QCOMPARE(AdminMenuImportScreenState::fractionOf(37.6), 0.376);
    QCOMPARE(AdminMenuImportScreenState::fractionOf(140), 1.0);
    QCOMPARE(AdminMenuImportScreenState::fractionOf(-5), 0.0);
    QCOMPARE(AdminMenuImportScreenState::fractionOf("soon"), -1.0);

    // The time is moved by hand and starts above zero, so a clock that counts from zero instead of
    // from the start of the import would be caught.
    auto now = std::make_shared<std::chrono::milliseconds>(5000);
    MenuImportProgressClock clock([now]() { return *now; }, nullptr);
    QVERIFY(!clock.running());
    *now += std::chrono::seconds(70); // the page was open before the import began
    // The key joins the import's ID and its phase. Counting starts when it is set, so the 70
    // seconds before it do not show.
    clock.setKey("7:reading");
    QVERIFY(clock.running());
    QCOMPARE(clock.elapsedText(), QStringLiteral("Elapsed: 0m 0s"));
    *now += std::chrono::seconds(61);
    QCOMPARE(clock.elapsedText(), QStringLiteral("Elapsed: 1m 1s"));
    *now += std::chrono::seconds(58);
    // 61 + 58 = 119 seconds, one short of the two minutes at which the wording changes.
    QCOMPARE(clock.waitLine(),
             QStringLiteral("Extraction time varies with menu size and server load. Keep this screen open."));
    *now += std::chrono::seconds(1);
    QCOMPARE(clock.waitLine(), QStringLiteral("This is taking longer than usual. We are still checking the server."));
    clock.setKey("7:reading"); // a status check of the same phase keeps the clock
    QCOMPARE(clock.elapsedText(), QStringLiteral("Elapsed: 2m 0s"));
    // A new phase of the same import starts again from zero, and the usual wording comes back with
    // it.
    clock.setKey("7:publishing");
    QCOMPARE(clock.elapsedText(), QStringLiteral("Elapsed: 0m 0s"));
    QCOMPARE(clock.waitLine(),
             QStringLiteral("Extraction time varies with menu size and server load. Keep this screen open."));
    clock.setKey(""); // the card is gone: no more ticks
    QVERIFY(!clock.running());
    // Minutes are not turned into hours: 3725 = 62 × 60 + 5.
    QCOMPARE(MenuImportProgressClock::elapsedText(std::chrono::seconds(3725)), QStringLiteral("Elapsed: 62m 5s"));
}

void TestMenuImportState::stepOfEachStatus_data()
{
    QTest::addColumn<QString>("status");
    // Steps count from 0, in the order File, Read, Review, Live.
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("panel");
    QTest::newRow("reading") << "processing" << 1 << "";
    QTest::newRow("review") << "draft" << 2 << "";
    // Publishing has the review behind it: the last step runs.
    QTest::newRow("publishing") << "importing" << 3 << "";
    QTest::newRow("confirmed") << "confirmed" << 3 << "";
    QTest::newRow("live") << "completed" << 3 << "";
    // An import that ended without a menu goes back to the first step with the list of sources
    // open. An empty panel in the other rows means that the panel is not checked.
    QTest::newRow("failed") << "failed" << 0 << "sources";
    QTest::newRow("discarded") << "cancelled" << 0 << "sources";
}

void TestMenuImportState::stepOfEachStatus()
{
    QFETCH(QString, status);
    QFETCH(int, step);
    QFETCH(QString, panel);
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    // The record carries rows whatever its status, so the step has to follow from the status
    // alone: "processing" with rows is still reading.
    rig.server.setReply("GET", ip("/capabilities"),
                        FakeReply::json(200, caps({}, record(6, status.toUtf8().constData(),
                                                             QJsonArray{row("Tea", "Chai", 20)}))));
    page.load();
    QCOMPARE(page.state->currentStep(), step);
    // After an import that went nowhere the way in is offered again.
    if (!panel.isEmpty())
        QCOMPARE(page.state->sourcePanel(), panel);
}

void TestMenuImportState::fileSizes()
{
    // One decimal, and always KB: 1023 / 1024 rounds to 1.0, 100 / 1024 to 0.1, and 3 MB stays
    // 3072.0 KB.
    const QList<std::pair<qint64, const char *>> sizes{
        {2048, "2.0 KB"}, {1100, "1.1 KB"}, {1023, "1.0 KB"}, {100, "0.1 KB"}, {3 * 1024 * 1024, "3072.0 KB"}};
    for (const auto &[bytes, text] : sizes)
        QCOMPARE(AdminMenuImportScreenState::fileSizeText(bytes), QString::fromLatin1(text));
}

void TestMenuImportState::exportNamesAndSaving_data()
{
    QTest::addColumn<QString>("restaurant");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("name");
    // Names are put in small letters, and each run of other characters becomes one hyphen. An
    // accented letter is such a character, so "Délice" gives "d-lice", and the space and # before
    // the 2 make a single hyphen.
    QTest::newRow("accents and marks") << "Café Délice" << "MG Road #2" << "menu-export-caf-d-lice-mg-road-2-2026-03-05.csv";
    // A name with no usable letters leaves its place empty, hence the two hyphens. An empty name
    // is replaced by the word "restaurant" or "branch" instead.
    QTest::newRow("no letters a to z") << "Ωμέγα" << "" << "menu-export--branch-2026-03-05.csv";
    QTest::newRow("no names") << "" << "" << "menu-export-restaurant-branch-2026-03-05.csv";
}

void TestMenuImportState::exportNamesAndSaving()
{
    QFETCH(QString, restaurant);
    QFETCH(QString, branch);
    QFETCH(QString, name);
    QCOMPARE(AdminMenuImportScreenState::exportFileName(restaurant, branch, QDate(2026, 3, 5), "csv", false), name);
    // The template is the same for everyone, so its name takes in neither the restaurant nor the
    // day.
    QCOMPARE(AdminMenuImportScreenState::exportFileName(restaurant, branch, QDate(2026, 3, 5), "xlsx", true),
             QStringLiteral("menu-import-template.xlsx"));
}

void TestMenuImportState::exportWritesTheLiveMenu()
{
    Rig rig;
    rig.startSignedIn();
    Page page(rig);
    page.load();
    const QJsonObject menu{{"categories", QJsonArray{QJsonObject{
                                              {"name", "Tea"},
                                              {"items", QJsonArray{QJsonObject{{"name", "Chai"}, {"price", 20}}}}}}}};
    rig.server.setReply("GET", "/api/v1/admin/menu", FakeReply::json(200, wrapped(menu)));
    // Counted after loading, so that the two template downloads can be shown to add no request.
    const int before = rig.server.requestCount();

    // The template needs no server call; a cancelled save shows nothing.
    page.state->downloadTemplate();
    page.settle();
    QCOMPARE(page.answers->toasts, QStringList{});
    QCOMPARE(page.state->error(), QString());
    page.answers->savePath = rig.dir.filePath("template.xlsx");
    page.state->downloadTemplate();
    page.settle();
    QCOMPARE(page.answers->toasts, QStringList{"Saved template.xlsx"});
    QCOMPARE(rig.server.requestCount(), before);
    QFile workbook(*page.answers->savePath);
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
    QVERIFY(workbook.readAll().startsWith("PK"));

    page.answers->savePath = rig.dir.filePath("menu.csv");
    page.state->setExportSwitch("includeVariants", false);
    page.state->exportMenu("csv");
    page.settle();
    QCOMPARE(page.answers->toasts.last(), QStringLiteral("Saved menu.csv"));
    QFile csv(*page.answers->savePath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Element 0 is the header line and element 1 the only item. Lines end in CRLF, so splitting at
    // the line feed leaves the carriage return on the end.
    QCOMPARE(csv.readAll().split('\n').value(1), QByteArray("Tea,0,true,Chai,,20,,,0,true,,,,,,,,,,,,,\r"));

    // A write that fails keeps the earlier file and says why where the export was asked for.
    page.answers->savePath = rig.dir.path();
    page.state->exportMenu("csv");
    page.settle();
    // The template, the CSV and now the failure. The cancelled save at the start added none.
    QCOMPARE(page.answers->toasts.size(), 3);
    QVERIFY2(page.answers->toasts.last().startsWith("The file could not be saved"), qPrintable(page.answers->toasts.last()));
    // The failure is told by the toast alone and leaves the page's own error empty.
    QCOMPARE(page.state->error(), QString());
}

// Supplies main with the application object that timers and network replies need. The class is
// declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestMenuImportState)
#include "tst_menu_import_state.moc"
