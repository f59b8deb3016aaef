#include <QCoreApplication>
#include <QDebug>
#include <QApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/brevano_pos_app.h"
#include "app/pos_display_mode.h"
#include "app/pos_shell_look.h"
#include "app/pos_startup_probe.h"
#include "config/pos_app_info.h"
#include "theme/pos_qml_setup.h"

namespace {

using namespace std::chrono_literals;

// Queued writes of the local database get this long at exit.
constexpr auto databaseDrainLimit = 5s;

void preloadLogo()
{
    QImageReader reader(QString::fromLatin1(PosShellLook::logoResource));
    if (reader.read().isNull())
        qWarning().noquote() << "Could not decode the application logo:" << reader.errorString();
}

void readVersion()
{
    // A local read of the build's numbers: it cannot outlast the 5 s limit.
    try {
        PosAppInfo::ensureInitialized();
    } catch (const std::exception &error) {
        qInfo().noquote() << "loading application version information:" << error.what();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // A QApplication: the report charts (Qt Charts) draw through widgets.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KOVRA POS"));
    posUseMaterialStyle();

    preloadLogo();
    readVersion();

    auto root = std::make_unique<BrevanoPosApp>();
    for (const QString &argument : app.arguments().mid(1)) {
        const QUrl link(argument, QUrl::StrictMode);
        if (link.isValid() && !link.scheme().isEmpty() && root->handleDeepLink(link))
            qInfo().noquote() << "Registration return link received";
    }
    root->start();

    auto engine = std::make_unique<QQmlEngine>();
    installPosQml(*engine);
    root->publish(*engine);
    auto view = std::make_unique<QQuickView>(engine.get(), nullptr);
    view->setTitle(QStringLiteral("KOVRA POS"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(Qt::black);
    view->setSource(QUrl(QStringLiteral("qrc:/app/PosAppShell.qml")));
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &error : view->errors())
            qCritical().noquote() << error.toString();
        return 1;
    }
    PosDisplayMode::setWindow(view.get());
    PosStartupProbe::installIfAsked(view.get(), root->posController());
    root->installCloseGuard(view.get());
    // Window set-up once the event loop runs; a failure leaves the host's
    // default placement and never goes full screen.
    QTimer::singleShot(0, view.get(), [] {
        try {
            PosDisplayMode::initialize();
        } catch (const std::exception &error) {
            qWarning().noquote() << "initializing the POS display:" << error.what();
        }
    });

    const int exitCode = app.exec();

    view.reset();
    engine.reset();
    root->dispose();
    const bool drained = BrevanoPosApp::drainDatabase(databaseDrainLimit);
    root.reset();
    if (!drained) {
        // A stuck disk must not keep the process alive; SQLite's journal
        // keeps the file consistent without the unfinished writes.
        qWarning().noquote() << "Local database did not finish its writes in time; ending anyway";
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
