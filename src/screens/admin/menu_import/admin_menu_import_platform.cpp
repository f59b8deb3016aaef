// The page's dialogs and pickers over the window's overlay host.
#include "screens/admin/menu_import/admin_menu_import_state.h"

#include <QDesktopServices>
#include <QUrl>

#include "screens/admin/admin_shell_state.h"
#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

namespace {

QCoro::Task<std::optional<QVariant>> openSurface(PosOverlayForm form, QString file, QVariantMap properties)
{
    const QUrl url(QStringLiteral("qrc:/screens/admin/menu_import/") + file);
    std::function<void(std::function<void(std::optional<QVariant>)>)> start =
        [form, url, properties](std::function<void(std::optional<QVariant>)> deliver) {
            PosOverlayPresenter::instance()->open(form, url, properties, 0, true,
                                                  [deliver](const std::optional<QVariant> &answer) { deliver(answer); });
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
    Q_UNUSED(mimeTypes);
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    const QVariantMap properties{{QStringLiteral("mode"), QStringLiteral("open")},
                                 {QStringLiteral("nameFilters"),
                                  QStringList{label + QStringLiteral(" (") + patterns.join(u' ') + u')'}}};
    const std::optional<QVariant> answer = co_await openSurface(PosOverlayForm::dialog, QStringLiteral("MenuImportFileDialog.qml"), properties);
    co_return pathOf(answer);
}

QCoro::Task<std::optional<QString>> saveFileDialog(QString suggestedName)
{
    const QVariantMap properties{{QStringLiteral("mode"), QStringLiteral("save")},
                                 {QStringLiteral("suggestedName"), suggestedName}};
    const std::optional<QVariant> answer = co_await openSurface(PosOverlayForm::dialog, QStringLiteral("MenuImportFileDialog.qml"), properties);
    co_return pathOf(answer);
}

// The desktop camera is the menu editor's webcam dialog; until it is wired here
// the choice says so.
QCoro::Task<std::optional<PosMemoryFile>> cameraNotYet()
{
    showPosSnackBar(QStringLiteral("The camera is not available yet."));
    co_return std::nullopt;
}

QCoro::Task<std::optional<MenuFilePick>> openFileSheet()
{
    const std::optional<QVariant> answer =
        co_await openSurface(PosOverlayForm::bottomSheet, QStringLiteral("MenuImportFileSheet.qml"), {});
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
    const std::optional<QVariant> answer =
        co_await openSurface(PosOverlayForm::dialog, QStringLiteral("SpokenMenuOverlay.qml"), {});
    if (!answer || answer->toByteArray().isEmpty())
        co_return std::nullopt;
    const QByteArray csv = answer->toByteArray();
    co_return csv;
}

QCoro::Task<std::optional<QJsonObject>> editRowDialog(QJsonObject row)
{
    const QVariantMap properties{{QStringLiteral("row"), row.toVariantMap()}};
    const std::optional<QVariant> answer =
        co_await openSurface(PosOverlayForm::dialog, QStringLiteral("MenuImportRowDialog.qml"), properties);
    if (!answer || !answer->canConvert<QVariantMap>())
        co_return std::nullopt;
    const QJsonObject edited = QJsonObject::fromVariantMap(answer->toMap());
    co_return edited;
}

QCoro::Task<void> openMenuSection()
{
    co_await openPosAdminShellPublished(AdminShellSection::menu);
}

} // namespace

MenuImportPlatform MenuImportPlatform::standard()
{
    MenuImportPlatform platform;
    platform.openFile = openFileDialog;
    platform.takePhoto = cameraNotYet;
    platform.fileSheet = openFileSheet;
    platform.captureSpokenMenu = spokenMenu;
    platform.editRow = editRowDialog;
    platform.saveFile = saveFileDialog;
    platform.openUrl = [](QUrl url) { return QDesktopServices::openUrl(url); };
    platform.toast = [](QString message, int durationMs) { showPosSnackBar(message, durationMs); };
    platform.openMenu = []() { runPosTaskShowingErrors(openMenuSection()); };
    platform.openPos = []() {
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        for (int i = overlays->count() - 1; i >= 0; --i)
            overlays->dismiss(overlays->data(overlays->index(i), PosOverlayPresenter::SurfaceIdRole).toInt());
    };
    platform.closeTopDialog = []() {};
    platform.today = []() { return QDate::currentDate(); };
    platform.zomatoHosts = ZomatoHosts::fromSettings();
    return platform;
}
