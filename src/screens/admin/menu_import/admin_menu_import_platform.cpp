// The page's dialogs and pickers over the window's overlay host.
#include "screens/admin/menu_import/admin_menu_import_state.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

#include "providers/pos_controller.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/admin/admin_photo_camera.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/menu_import/menu_import_progress_clock.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/outside_schedule.h"
#include "services/menu_import/voice_menu.h"
#include "services/speech/pos_speech.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

namespace {

// Opens a QML surface and suspends until it delivers an answer, turning the presenter's callback
// into something a coroutine can await. A bare name is looked up among this page's own QML files,
// while a name starting with qrc: is used as it stands, as both file dialogs do. The arguments are
// taken by value because a coroutine copies such parameters into its frame; references could
// dangle once it suspends.
QCoro::Task<std::optional<QVariant>> openSurface(PosOverlayForm form, QString file, QVariantMap properties,
                                                 PosOverlayBarrier barrier = {})
{
    const QUrl url(file.startsWith(u"qrc:") ? file : QStringLiteral("qrc:/screens/admin/menu_import/") + file);
    std::function<void(std::function<void(std::optional<QVariant>)>)> start =
        [form, url, properties, barrier](std::function<void(std::optional<QVariant>)> deliver) {
            PosOverlayPresenter::instance()->open(
                form, url, properties, 0, true,
                [deliver](const std::optional<QVariant> &answer) { deliver(answer); }, barrier);
        };
    const std::optional<QVariant> answer = co_await awaitSheetAnswer<std::optional<QVariant>>(std::move(start));
    co_return answer;
}

std::optional<QString> pathOf(const std::optional<QVariant> &answer)
{
    if (!answer)
        return std::nullopt;
    const QUrl url = answer->toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : answer->toString();
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QCoro::Task<std::optional<QString>> openFileDialog(QString label, QStringList mimeTypes, QStringList extensions)
{
    // The dialog filters by name pattern; the MIME list stays in the signature because the
    // platform's openFile hook is called with it.
    Q_UNUSED(mimeTypes);
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // A picture is looked for among the pictures, a menu file among the documents.
    static const QStringList pictureTypes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                          QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")};
    // all_of is true for an empty list, hence the isEmpty test. The list for row pictures (jpg,
    // jpeg, png, webp) passes and opens among the pictures; the menu file list also holds pdf, csv
    // and xlsx, so it opens at the menu file folder.
    const bool pictures = !extensions.isEmpty() && std::all_of(extensions.cbegin(), extensions.cend(), [](const QString &e) {
        return pictureTypes.contains(e.toLower());
    });
    const QString folder = pictures ? admin_photos::pictureFolder() : menuFileDialogFolder();
    // The filter is built as label plus patterns: "Images" with jpg and png gives "Images (*.jpg
    // *.png)".
    const QVariantMap properties{{QStringLiteral("mode"), QStringLiteral("open")},
                                 {QStringLiteral("title"), label},
                                 {QStringLiteral("folder"), QUrl::fromLocalFile(folder)},
                                 {QStringLiteral("nameFilters"),
                                  QStringList{label + QStringLiteral(" (") + patterns.join(u' ') + u')'}}};
    const std::optional<QVariant> answer = co_await openSurface(PosOverlayForm::dialog, QStringLiteral("qrc:/screens/admin/AdminFileDialog.qml"), properties);
    co_return pathOf(answer);
}

// The file the person chose, with the export's extension when it has another or none,
// so a spreadsheet is never written under a name that opens it as something else.
QString withExtension(const QString &path, const QString &extension)
{
    // With xlsx as the extension, "menu" becomes "menu.xlsx", "menu.XLSX" stays as it is, and
    // "menu.csv" becomes "menu.csv.xlsx". A suggested name without an extension leaves the path
    // alone.
    if (extension.isEmpty() || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + u'.' + extension;
}

// Shows the save dialog again and again until there is a path that may be written, or the person
// gives up. Two answers lead to another round: a folder, and an existing file the person declines
// to replace. folder and name carry the starting point into that next round.
QCoro::Task<std::optional<QString>> saveFileDialog(QString suggestedName)
{
    const QString extension = QFileInfo(suggestedName).suffix();
    QString folder = menuFileDialogFolder();
    QString name = suggestedName;
    for (;;) {
        const QVariantMap properties{{QStringLiteral("mode"), QStringLiteral("save")},
                                     {QStringLiteral("title"), QStringLiteral("Save menu spreadsheet")},
                                     {QStringLiteral("folder"), QUrl::fromLocalFile(folder)},
                                     {QStringLiteral("proposedFile"), QUrl::fromLocalFile(QDir(folder).filePath(name))}};
        const std::optional<QVariant> answer = co_await openSurface(
            PosOverlayForm::dialog, QStringLiteral("qrc:/screens/admin/AdminFileDialog.qml"), properties);
        const std::optional<QString> chosen = pathOf(answer);
        if (!chosen)
            co_return std::nullopt;
        const QFileInfo target(withExtension(*chosen, extension));
        if (QFileInfo(*chosen).isDir()) {
            // A folder taken as the answer: open it, with the name proposed again.
            folder = *chosen;
            name = suggestedName;
            continue;
        }
        // The test is made on the name with its extension added, since that is the file that gets
        // written: typing "menu" when "menu.xlsx" exists must still raise the question below.
        if (!target.exists()) {
            const QString path = target.filePath();
            co_return path;
        }
        PosConfirmRequest question;
        question.title = QStringLiteral("Replace %1?").arg(target.fileName());
        question.message = QStringLiteral("A file with this name already exists in %1. Replacing it overwrites what it holds.")
                               .arg(QDir::toNativeSeparators(target.absolutePath()));
        question.confirmLabel = QStringLiteral("Replace");
        question.cancelLabel = QStringLiteral("Cancel");
        question.destructive = true;
        question.titleNamesFile = true;
        const bool replace = co_await posConfirmWithDialog(question);
        if (replace) {
            const QString path = target.filePath();
            co_return path;
        }
        // Back to the dialog, where the person was, to choose another name.
        folder = target.absolutePath();
        name = target.fileName();
    }
}

// The desktop camera is the menu editor's webcam dialog.
QCoro::Task<std::optional<PosMemoryFile>> menuPhotoFromCamera()
{
    // This page has no photo button of its own: point to the file choices instead.
    QCoro::Task<std::optional<PosMemoryFile>> shown =
        showAdminPhotoCamera(QStringLiteral("No camera connected. Connect a webcam or choose Photo or PDF instead."));
    std::optional<PosMemoryFile> still = co_await std::move(shown);
    // pickTask judges a file by the extension in its name, so a still without a name is given one
    // ending in jpg before it goes back. An empty result means no picture was taken and passes
    // through unchanged.
    if (still) {
        if (still->fileName.isEmpty())
            still->fileName = QStringLiteral("menu.jpg");
        if (still->mimeType.isEmpty())
            still->mimeType = QStringLiteral("image/jpeg");
    }
    co_return still;
}

QCoro::Task<std::optional<MenuFilePick>> openFileSheet()
{
    const std::optional<QVariant> answer =
        co_await openSurface(PosOverlayForm::bottomSheet, QStringLiteral("MenuImportFileSheet.qml"), {});
    // The sheet answers with a word. Closing it gives an empty string here, which matches none of
    // the three and ends as no pick, and applySourceTask then leaves the chosen source as it was.
    const QString pick = answer ? answer->toString() : QString();
    if (pick == u"camera")
        co_return MenuFilePick::camera;
    if (pick == u"photo")
        co_return MenuFilePick::photo;
    if (pick == u"pdf")
        co_return MenuFilePick::pdf;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> spokenMenu()
{
    // The result is shared between this frame and the callback because the capture is deleted
    // later, through the event loop. A callback arriving after this coroutine has ended still
    // writes to live memory.
    auto result = std::make_shared<std::optional<QByteArray>>();
    auto *capture = new SpokenMenuCapture(PosSpeech::instance(), [result](SpokenMenuResult done) { *result = done.csv; });
    // The capture has no parent and is handed to QML, so C++ ownership is stated to keep the
    // engine from collecting it. This function deletes it once the card has closed.
    QQmlEngine::setObjectOwnership(capture, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("capture"), QVariant::fromValue<QObject *>(capture)}};
    // Over the page without a barrier: the page stays usable; only the card's
    // pause and close buttons end it.
    co_await openSurface(PosOverlayForm::dialog, QStringLiteral("SpokenMenuOverlay.qml"), properties,
                         PosOverlayBarrier{0.0, false, false});
    capture->deleteLater(); // a card closed without a result stops the recogniser
    const std::optional<QByteArray> csv = *result;
    co_return csv;
}

QCoro::Task<std::optional<QJsonObject>> editRowDialog(QJsonObject row)
{
    const QVariantMap properties{{QStringLiteral("row"), row.toVariantMap()}};
    const std::optional<QVariant> answer =
        co_await openSurface(PosOverlayForm::dialog, QStringLiteral("MenuImportRowDialog.qml"), properties);
    // A closed dialog and an answer that is not a map both count as no edit, so editTask leaves
    // the row untouched.
    if (!answer || !answer->canConvert<QVariantMap>())
        co_return std::nullopt;
    const QJsonObject edited = QJsonObject::fromVariantMap(answer->toMap());
    co_return edited;
}

QCoro::Task<void> openMenuSection()
{
    co_await openPosAdminShellPublished(AdminShellSection::menu);
}

int surfaceAt(PosOverlayPresenter *overlays, int row)
{
    // The presenter is a list model whose dismiss takes a surface ID, not a row, so callers that
    // walk by position translate through here.
    return overlays->data(overlays->index(row), PosOverlayPresenter::SurfaceIdRole).toInt();
}

} // namespace

QString menuFileDialogFolder()
{
    return admin_photos::firstFolder({QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation});
}

MenuImportPlatform MenuImportPlatform::standard()
{
    // The functions assigned here are the page state's way to dialogs, pickers and the shell. The
    // state tests a function for being set before it calls it, so a platform with some of them
    // left empty still works, with those steps skipped or refused.
    MenuImportPlatform platform;
    platform.openFile = openFileDialog;
    platform.takePhoto = menuPhotoFromCamera;
    platform.fileSheet = openFileSheet;
    platform.captureSpokenMenu = spokenMenu;
    platform.editRow = editRowDialog;
    platform.saveFile = saveFileDialog;
    platform.confirm = posConfirmWithDialog;
    platform.openUrl = [](QUrl url) { return QDesktopServices::openUrl(url); };
    platform.toast = [](QString message, int durationMs) { showPosSnackBar(message, durationMs); };
    platform.openMenu = []() { runPosTaskShowingErrors(openMenuSection()); };
    platform.openPos = []() {
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        // Goes from the top overlay down, so that rows vanishing during dismissal do not shift the
        // ones still to come: with three overlays the order is 2, 1, 0. Counting upwards would
        // skip surfaces.
        for (int i = overlays->count() - 1; i >= 0; --i)
            overlays->dismiss(surfaceAt(overlays, i));
    };
    // Only the handheld tab changes its reset token, and it is no overlay itself:
    // whatever overlay is on top belongs to the page.
    platform.closeTopDialog = []() {
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        const int top = overlays->count() - 1;
        if (top >= 0)
            overlays->dismiss(surfaceAt(overlays, top));
    };
    platform.today = []() { return QDate::currentDate(); };
    platform.zomatoHosts = ZomatoHosts::fromSettings();
    return platform;
}

QCoro::Task<void> openMenuImportPage(PosController *pos, PosApi *api, MenuImportConfig config)
{
    // The state lives as long as the page: made here, lent to QML under C++ ownership, and
    // released after the surface closes. dispose() comes before deleteLater() so that the poll
    // timer stops at once and tasks still waiting return without touching the page.
    auto *state = new AdminMenuImportScreenState(pos, api, std::move(config));
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("state"), QVariant::fromValue<QObject *>(state)},
                                 {QStringLiteral("objectName"), QStringLiteral("ai-menu")}};
    co_await openSurface(PosOverlayForm::dialog, QStringLiteral("AdminMenuImportScreen.qml"), properties);
    state->dispose();
    state->deleteLater();
}

QCoro::Task<void> openMenuImportForSetup(QPointer<PosController> pos, MenuImportConfig config,
                                         QPointer<QObject> caller)
{
    // The controller may already be gone, in which case the page opens without one and its load is
    // refused as not signed in. Both pointers are tested again after the page closes, because it
    // can stay open for any length of time.
    PosApi *api = publishedPosApi();
    co_await openMenuImportPage(pos.data(), api, std::move(config));
    // A catalog closed meanwhile has no menu to show.
    if (pos && caller)
        co_await pos->refreshBootstrap();
}

MenuImportOpeners *MenuImportOpeners::instance()
{
    // Made on first use and kept for the life of the process, because the QML singleton registered
    // below points at it.
    static MenuImportOpeners *openers = new MenuImportOpeners();
    return openers;
}

QObject *MenuImportOpeners::embeddedState(QObject *controller)
{
    // For a page embedded in other QML, where no coroutine waits for it to close. The engine
    // therefore owns the state and deletes it when it is no longer referenced, and the destructor
    // disposes of it. An object that is not a PosController casts to null.
    auto *state = new AdminMenuImportScreenState(qobject_cast<PosController *>(controller), publishedPosApi());
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    return state;
}

void registerMenuImportQmlTypes(const char *uri)
{
    // Ownership is set before registration so that the engine does not delete the shared instance.
    // The uncreatable types can be named in QML but not built there, since they need constructor
    // arguments from C++; the progress clock is the one QML creates itself.
    QQmlEngine::setObjectOwnership(MenuImportOpeners::instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "MenuImportOpeners", MenuImportOpeners::instance());
    const QString made = QStringLiteral("Made by the import page's openers");
    qmlRegisterUncreatableType<AdminMenuImportScreenState>(uri, 1, 0, "AdminMenuImportScreenState", made);
    qmlRegisterUncreatableType<SpokenMenuCapture>(uri, 1, 0, "SpokenMenuCapture", made);
    qmlRegisterType<MenuImportProgressClock>(uri, 1, 0, "MenuImportProgressClock");
}
