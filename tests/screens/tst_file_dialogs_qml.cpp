// Every open and save dialog the app shows, opened for real under the offscreen
// platform (where Qt Quick Dialogs draws its own dialog and needs every QML module
// that dialog imports), then closed; and an export saved through the dialog.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <QCoroTask>

#include "providers/pos_controller_fixture.h"
#include "screens/menu_import_page_fixture.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"
#include "screens/customer_display/dqr222_advertisement_page_state.h"
#include "support/qml_screen_harness.h"
#include "support/zip_entries.h"

using namespace ctl_fixture;

namespace {

// Runs a task to its end in the background and keeps what it gave.
template <typename T>
struct Pending
{
    // Shared with the running coroutine, so a Pending may be dropped while its task still waits
    // for a dialog. The outer optional stays empty until the task ends, which keeps "not finished"
    // apart from a T that is itself an empty optional.
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);

    // The task, result and flag are passed to the lambda as arguments and not captured: arguments
    // are kept in the coroutine's frame, while captures would die with the temporary lambda at the
    // end of this statement. The result is stored before the flag is set, so a true flag means the
    // result is there.
    explicit Pending(QCoro::Task<T> task)
    {
        [](QCoro::Task<T> t, auto result, auto done) -> QCoro::Task<void> {
            *result = co_await std::move(t);
            *done = true;
        }(std::move(task), result, done);
    }
};

} // namespace

// Each dialog test follows one path: start the task that asks for a file, leave it waiting in the
// background, work the dialog as a person would, then wait for the task's flag. The tests share
// one temporary home and one fake server rig, so a test that depends on which files exist has to
// put them in order itself.
class TestFileDialogsQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    QTemporaryDir home; // the person's home, with the documents folder the dialogs start in

    // The first visible item that passes the test, breadth first.
    QQuickItem *findWhere(const std::function<bool(QQuickItem *)> &test) const
    {
        // The window's root item is the start, so dialogs and overlays drawn in the window are
        // searched along with the page. With several matches the one nearest the root wins, and
        // nullptr means that none is visible now.
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->isVisible() && test(item))
                return item;
            queue << item->childItems();
        }
        return nullptr;
    }

    // The shown dialog's visible button with this text.
    QQuickItem *button(const QString &text) const
    {
        // The type is checked by its class name, which also accepts derived buttons and needs none
        // of Qt's private headers.
        return findWhere([&text](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == text;
        });
    }

    // Waits for the dialog's own list of files, which only its full implementation draws.
    bool dialogShown()
    {
        // Returns as soon as the list appears and gives false after ten seconds, so that the
        // caller can fail with the captured QML warnings, which tell why a dialog did not load.
        return QTest::qWaitFor([this]() { return find(QStringLiteral("fileDialogListView")) != nullptr; }, 10000);
    }

    // The dialog object is not a visual item, so the item search cannot reach it. Its host item is
    // found first and then asked for the child object; without a host the answer is nullptr.
    QObject *fileDialog() const
    {
        QQuickItem *host = find(QStringLiteral("adminFileDialog"));
        return host ? host->findChild<QObject *>(QStringLiteral("adminNativeFileDialog")) : nullptr;
    }

    // The path bar's button that goes one folder up.
    QQuickItem *upButton() const
    {
        // The bar keeps its up button in a property, which is read through the meta-object because
        // the bar's class is private to Qt.
        QQuickItem *bar = findWhere([](QQuickItem *item) { return item->inherits("QQuickFolderBreadcrumbBar"); });
        return bar ? bar->property("upButton").value<QQuickItem *>() : nullptr;
    }

    // The dialog's list entry of that file.
    QQuickItem *fileEntry(const QString &fileName) const
    {
        // Only the start of the object name is compared, so the entry is told apart by its file
        // name and not by its place in the list.
        return findWhere([&fileName](QQuickItem *item) {
            return item->objectName().startsWith(u"fileDialogDelegate") && item->property("fileName").toString() == fileName;
        });
    }

    // Qt 6.4's own save dialog labels its accept button "Open".
    QQuickItem *acceptButton() const { return button("Save") ? button("Save") : button("Open"); }

    // Gives an empty string while the field does not exist, so callers can poll it with
    // QTRY_COMPARE from the moment the dialog opens.
    QString nameField() const
    {
        QQuickItem *field = find(QStringLiteral("fileNameTextField"));
        return field ? field->property("text").toString() : QString();
    }

    // The import page over the fake server's one-item menu, its toasts kept.
    struct ExportPage
    {
        // Declared before the state because the state's toast callback writes into this list;
        // members are destroyed in reverse order, so the list outlives the callback.
        QStringList toasts;
        std::unique_ptr<AdminMenuImportScreenState> state;
    };

    // Sets the server's replies first, then builds the state and loads it to the end, so the page
    // returned is ready to export. The page has no QML of its own here; the dialogs appear in the
    // overlay host loaded by init().
    std::unique_ptr<ExportPage> exportPage()
    {
        // One category, "Tea", with one item, "Chai": the two words that the export checks look
        // for in the written files.
        const QJsonObject menu{{"categories", QJsonArray{QJsonObject{
                                                  {"name", "Tea"},
                                                  {"items", QJsonArray{QJsonObject{{"name", "Chai"}, {"price", 20}}}}}}}};
        rig->server.setReply("GET", "/api/v1/admin/menu", FakeReply::json(200, wrapped(menu)));
        rig->server.setReply("GET", "/api/v1/admin/menu-import/capabilities",
                             FakeReply::json(200, wrapped(QJsonObject{{"capabilities", QJsonObject{}}})));
        auto page = std::make_unique<ExportPage>();
        MenuImportPlatform platform = MenuImportPlatform::standard();
        // The callback keeps a pointer into the heap object, which stays valid when the unique_ptr
        // is handed to the caller.
        platform.toast = [toasts = &page->toasts](QString message, int) { *toasts << message; };
        // A fixed day makes the proposed file name predictable: it ends in 2026-03-05 whenever the
        // test runs.
        platform.today = []() { return QDate(2026, 3, 5); };
        page->state = std::make_unique<AdminMenuImportScreenState>(rig->controller.get(), rig->api.get(),
                                                                   MenuImportConfig{}, platform);
        posWait(page->state->loadTask());
        return page;
    }

    // Pending needs a value to keep, so the export is wrapped in a task that gives true once it
    // has ended, whether a file was saved or the dialog was cancelled. The page is held by plain
    // pointer and must live until then.
    static Pending<bool> exportThrough(AdminMenuImportScreenState *page, const QString &format)
    {
        return Pending<bool>([](AdminMenuImportScreenState *page, QString kind) -> QCoro::Task<bool> {
            co_await page->exportTask(kind, MenuExportOptions{}, false);
            co_return true;
        }(page, format));
    }

    // A file that cannot be opened reads as empty. The callers compare with content that is not
    // empty, so a missing file still fails their checks.
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Opening for writing empties a file left from before, and closing at the end of the function
    // puts the bytes on disk before the dialog lists or replaces it.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath("Documents"));
        QVERIFY(QDir(home.path()).mkpath("Pictures"));
        // Set before QML starts, so the dialogs look for their folders in the temporary home. The
        // configuration folder is moved as well, because on Linux the user's own folder names can
        // be set there and would otherwise decide the result.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toUtf8());
        QVERIFY(startQml(this));
        registerAdminQmlTypes();
        rig = menuImportRig();
    }

    void cleanupTestCase()
    {
        stopQml();
        rig.reset();
    }

    void init()
    {
        resetScreens();
        // The overlay host is what shows a dialog asked for from C++, so every test begins with a
        // new one and no dialog left by the test before.
        QVERIFY(load("PosOverlayHost {}", QSize(1280, 800)));
    }

    void opensAndCloses_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *which : {"photo", "import file", "row picture", "export", "template"})
            QTest::newRow(which) << QString::fromLatin1(which);
    }

    void opensAndCloses()
    {
        QFETCH(QString, which);
        const MenuImportPlatform platform = MenuImportPlatform::standard();
        // Only the flag is kept. The Pending objects below are temporaries, and the coroutine
        // holds its own share of the flag until the dialog is closed.
        std::shared_ptr<bool> done;
        if (which == u"photo") {
            done = Pending<std::optional<PosMemoryFile>>(pickMenuPictureFromDisk()).done;
        } else if (which == u"import file") {
            done = Pending<std::optional<QString>>(platform.openFile("Menu files", {}, {"pdf", "csv", "xlsx"})).done;
        } else if (which == u"row picture") {
            done = Pending<std::optional<QString>>(platform.openFile("Images", {}, {"jpg", "png"})).done;
        } else {
            const QString name = which == u"export" ? "menu-export-spice-route-branch-9-2026-03-05.csv"
                                                    : "menu-import-template.xlsx";
            done = Pending<std::optional<QString>>(platform.saveFile(name)).done;
            // Only saving proposes a name, so it is checked in this branch, before the checks that
            // all five dialogs share.
            QVERIFY(dialogShown());
            QObject *dialog = fileDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->property("currentFolder").toUrl().toLocalFile(), QDir(home.path()).filePath("Documents"));
            QTRY_COMPARE(find("fileNameTextField")->property("text").toString(), name);
        }
        QVERIFY2(dialogShown(), qPrintable(capturedWarnings.join('\n')));
        // Not the folder the app was started from: pictures are looked for among the pictures.
        QVERIFY(fileDialog());
        QCOMPARE(fileDialog()->property("currentFolder").toUrl().toLocalFile(),
                 QDir(home.path()).filePath(which == u"photo" || which == u"row picture" ? "Pictures" : "Documents"));
        tap(button("Cancel"));
        // Closing must also end the task that asked. Without this check, a dialog that vanished
        // but left its caller waiting for ever would pass.
        QTRY_VERIFY(*done);
        QTRY_VERIFY(!find(QStringLiteral("fileDialogListView")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void displayPictureAndSoundDialogs()
    {
        Dqr222AdvertisementPageState state(nullptr);
        engine->rootContext()->setContextProperty(QStringLiteral("mediaState"), &state);
        QVERIFY(load("import \"qrc:/screens/customer_display\"\nDqr222AdvertisementPage { state: mediaState }",
                     QSize(1280, 900)));
        // A list of pointers to the two signals, so both requests take the same steps. Emitting
        // them directly asks for the dialog without looking for the page's own buttons.
        for (const auto &pick : {&Dqr222AdvertisementPageState::imagePickRequested,
                                 &Dqr222AdvertisementPageState::soundPickRequested}) {
            emit(state.*pick)();
            QVERIFY2(dialogShown(), qPrintable(capturedWarnings.join('\n')));
            tap(button("Cancel"));
            QTRY_VERIFY(!find(QStringLiteral("fileDialogListView")));
        }
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
        // The page is bound to the local state object, so it is removed before that object goes
        // out of scope.
        resetScreens();
    }

    void exportIsSavedThroughTheDialog_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xlsx") << "xlsx";
    }

    void exportIsSavedThroughTheDialog()
    {
        QFETCH(QString, format);
        const std::unique_ptr<ExportPage> page = exportPage();
        Pending<bool> exported = exportThrough(page->state.get(), format);
        QVERIFY2(dialogShown(), qPrintable(capturedWarnings.join('\n')));
        // The person takes the proposed name in the documents folder.
        const QString name = "menu-export-spice-route-branch-9-2026-03-05." + format;
        QTRY_COMPARE(nameField(), name);
        QQuickItem *accept = acceptButton();
        // The null check comes first, so a missing button fails the test and does not crash it.
        QVERIFY(accept && accept->isEnabled());
        tap(accept);
        QTRY_VERIFY(*exported.done);
        QCOMPARE(page->toasts, QStringList{"Saved " + name});

        QFile file(QDir(home.path()).filePath("Documents/" + name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (format == u"csv") {
            const QList<QByteArray> lines = bytes.split('\n');
            // value() gives an empty line when the file is too short, so a truncated export fails
            // the check and does not read past the end.
            QVERIFY(lines.value(0).startsWith("category_name,"));
            // The commas on both sides of "Chai" make it a whole cell and not a part of some
            // longer text.
            QVERIFY2(lines.value(1).startsWith("Tea,") && lines.value(1).contains(",Chai,"), lines.value(1).constData());
            return;
        }
        const QList<ZipEntry> entries = readZip(bytes);
        QVERIFY(!entries.isEmpty());
        int sheets = 0;
        for (const ZipEntry &entry : entries) {
            // An xlsx file is a zip of many parts; only the worksheets hold the rows, so styles,
            // relations and the rest are passed over.
            if (!entry.name.startsWith(u"xl/worksheets/") || !entry.name.endsWith(u".xml"))
                continue;
            ++sheets;
            QXmlStreamReader xml(entry.bytes);
            QStringList texts;
            // Reads to the end even after the text has been found, because an error in the XML
            // shows only when the reader reaches it. atEnd() is also true after an error, so the
            // loop stops and hasError() tells the two apart.
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
                    texts << xml.text().toString();
            }
            QVERIFY2(!xml.hasError(), qPrintable(entry.name + ": " + xml.errorString()));
            // The item's name must be in the sheet itself; a sheet that only pointed to a shared
            // table of strings would fail here.
            QVERIFY2(texts.contains(u"Chai"), qPrintable(texts.join(u'|')));
        }
        // Also guards the loop above: with no worksheet at all, none of its checks would have run.
        QCOMPARE(sheets, 1);
    }

    // A file of the same name is replaced only after "Replace"; "Cancel" goes back to the
    // dialog with the name, and closing that writes nothing.
    void replacingAsksFirst_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("cancel, then close the dialog") << false;
    }

    void replacingAsksFirst()
    {
        QFETCH(bool, replace);
        const QString name = "menu-export-spice-route-branch-9-2026-03-05.csv";
        const QString path = QDir(home.path()).filePath("Documents/" + name);
        // Written before the export starts and under the very name it will propose, so accepting
        // the proposal meets an existing file.
        writeFile(path, "kept\n");
        const std::unique_ptr<ExportPage> page = exportPage();
        Pending<bool> exported = exportThrough(page->state.get(), "csv");
        QVERIFY(dialogShown());
        QTRY_COMPARE(nameField(), name);
        tap(acceptButton());
        QTRY_VERIFY(find("footerConfirm"));
        QCOMPARE(find("footerConfirm")->property("text").toString(), QStringLiteral("Replace"));
        // A long name is cut in its middle, so ".csv" and ".xlsx" still tell apart.
        QQuickItem *title = find("dialogTitle");
        QCOMPARE(title->property("text").toString(), "Replace " + name + "?");
        QCOMPARE(title->property("elide").toInt(), int(Qt::ElideMiddle));
        QCOMPARE(title->property("lineCount").toInt(), 1);
        // The question is still open at this point, and the old content must be whole until it is
        // answered.
        QCOMPARE(contentOf(path), QByteArray("kept\n"));
        if (replace) {
            tap(find("footerConfirm"));
            QTRY_VERIFY(*exported.done);
            QCOMPARE(page->toasts, QStringList{"Saved " + name});
            QVERIFY(contentOf(path).startsWith("category_name,"));
        } else {
            tap(find("footerCancel"));
            // The question has to be gone before the file dialog is used again, so that the search
            // for "Cancel" below finds the dialog's button and not the question's.
            QTRY_VERIFY(!find("footerCancel"));
            QVERIFY(dialogShown());
            QTRY_COMPARE(nameField(), name);
            tap(button("Cancel"));
            QTRY_VERIFY(*exported.done);
            // No toast at all: giving up is neither reported as saved nor as an error.
            QCOMPARE(page->toasts, QStringList{});
            QCOMPARE(contentOf(path), QByteArray("kept\n"));
        }
        QFile::remove(path);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Another folder keeps the proposed name; another file chosen is written with the
    // export's extension, and the toast names what was written.
    void chosenFolderAndName_data()
    {
        QTest::addColumn<QString>("road");
        // The path is relative to the home folder, so the first two files land in the home folder
        // itself and the third in Documents.
        QTest::addColumn<QString>("written");
        QTest::newRow("up to the home folder") << "up" << "menu-export-spice-route-branch-9-2026-03-05.xlsx";
        QTest::newRow("path bar to the home folder") << "path bar" << "menu-export-spice-route-branch-9-2026-03-05.xlsx";
        // The extension is added to the chosen name and does not take the place of its own:
        // dummy.txt becomes dummy.txt.xlsx.
        QTest::newRow("an existing text file") << "dummy" << "Documents/dummy.txt.xlsx";
    }

    void chosenFolderAndName()
    {
        QFETCH(QString, road);
        QFETCH(QString, written);
        const QString name = "menu-export-spice-route-branch-9-2026-03-05.xlsx";
        const QString dummy = QDir(home.path()).filePath("Documents/dummy.txt");
        writeFile(dummy, "mine\n");
        const std::unique_ptr<ExportPage> page = exportPage();
        Pending<bool> exported = exportThrough(page->state.get(), "xlsx");
        QVERIFY(dialogShown());
        QTRY_COMPARE(nameField(), name);
        if (road == u"up") {
            tap(upButton());
        } else if (road == u"path bar") {
            // The path bar labels its buttons with folder names, so the last part of the home path
            // finds the button for the home folder.
            tap(button(QFileInfo(home.path()).fileName()));
        } else {
            QTRY_VERIFY(fileEntry("dummy.txt"));
            tap(fileEntry("dummy.txt"));
            // Waits until the chosen entry has reached the name field; accepting earlier would
            // save under the proposed name.
            QTRY_COMPARE(nameField(), QStringLiteral("dummy.txt"));
        }
        if (road != u"dummy") {
            // The folder is checked before the name. The name was already right before the tap, so
            // checking it first would pass without showing that it survived the change of folder.
            QTRY_COMPARE(fileDialog()->property("currentFolder").toUrl().toLocalFile(), home.path());
            QTRY_COMPARE(nameField(), name);
        }
        tap(acceptButton());
        QTRY_VERIFY(*exported.done);
        // None of the three roads ends at an existing file. The text file is there, but the name
        // with .xlsx added is new, so nothing is asked.
        QVERIFY(!find("footerConfirm"));
        const QString path = QDir(home.path()).filePath(written);
        QCOMPARE(page->toasts, QStringList{"Saved " + QFileInfo(path).fileName()});
        // A zip file, and so an xlsx file, begins with the letters PK.
        QVERIFY(contentOf(path).startsWith("PK"));
        QCOMPARE(contentOf(dummy), QByteArray("mine\n"));
        // The first two rows write the same file in the home folder. If it were left there, the
        // second would get the "Replace" question and its export would never finish.
        QFile::remove(path);
        QFile::remove(dummy);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Dialogs start in Pictures or Documents where they exist; in a fresh home, in the home folder.
    void startFolders_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("pictures");
        QTest::addColumn<QString>("documents");
        // An empty name in the last two columns stands for the home folder itself. Pictures fall
        // back to Documents and then to home; Documents fall back to Downloads and then to home.
        // With only Downloads there, the picture dialog therefore starts in home.
        QTest::newRow("both") << QStringList{"Pictures", "Documents"} << "Pictures" << "Documents";
        QTest::newRow("documents only") << QStringList{"Documents"} << "Documents" << "Documents";
        QTest::newRow("downloads only") << QStringList{"Downloads"} << "" << "Downloads";
        QTest::newRow("fresh home") << QStringList{} << "" << "";
    }

    void startFolders()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, pictures);
        QFETCH(QString, documents);
        QDir dir(home.path());
        // Removing a folder that does not exist counts as success, so each row starts from a bare
        // home whatever ran before it.
        for (const char *folder : {"Pictures", "Documents", "Downloads"})
            QVERIFY(QDir(dir.filePath(folder)).removeRecursively());
        for (const QString &folder : folders)
            QVERIFY(dir.mkpath(folder));
        // Both answers are taken while the row's folders are in place and compared only after the
        // usual folders are back. A failed comparison leaves the function at once and would
        // otherwise leave the shared home without them.
        const QString picturesFolder = admin_photos::pictureFolder();
        const QString documentsFolder = menuFileDialogFolder();
        QVERIFY(QDir(dir.filePath("Downloads")).removeRecursively());
        QVERIFY(dir.mkpath("Pictures") && dir.mkpath("Documents"));
        QCOMPARE(picturesFolder, pictures.isEmpty() ? dir.path() : dir.filePath(pictures));
        QCOMPARE(documentsFolder, documents.isEmpty() ? dir.path() : dir.filePath(documents));
    }
};

QTEST_MAIN(TestFileDialogsQml)
#include "tst_file_dialogs_qml.moc"
