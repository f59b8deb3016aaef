// kovra-startup-prep SERVER_URL EMAIL PASSWORD
// Takes the register, with the app's own storage, from a fresh home through
// server address, sign-in, work mode and terminal to ready, waits until the
// bootstrap is cached, and exits 0. Exits 1 when ready is not reached in time.
// The header's restaurant logo goes into the logo cache as well, as a register
// that showed its window once has it.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/brevano_pos_app.h"
#include "providers/pos_controller.h"
#include "services/offline/bootstrap_cache.h"
#include "utils/media_url.h"
#include "widgets/pos_brand_logos.h"

namespace {

using namespace std::chrono_literals;

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KOVRA POS")); // the app's storage
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err() << "usage: kovra-startup-prep SERVER_URL EMAIL PASSWORD" << Qt::endl;
        return 2;
    }
    const QString url = args.at(1);
    const QString email = args.at(2);
    const QString password = args.at(3);

    auto root = std::make_unique<BrevanoPosApp>();
    root->start();
    PosController *ctl = root->posController();
    int status = 1;
    QSet<PosAppPhase> asked;
    bool waitingForCache = false;
    bool serverSaved = false;

    const auto step = [&] {
        const PosAppPhase phase = ctl->phase();
        // Each question is answered once; the controller moves on by itself.
        if (asked.contains(phase) || waitingForCache)
            return;
        asked.insert(phase);
        switch (phase) {
        case PosAppPhase::setup:
            serverSaved = true;
            ctl->requestSaveServerUrl(url);
            break;
        case PosAppPhase::pairDevice: ctl->skipPairingToLogin(); break;
        case PosAppPhase::login:
            // A build-time default address can skip the setup screen: the demo's goes in first.
            if (!serverSaved) {
                serverSaved = true;
                asked.remove(phase);
                ctl->requestSaveServerUrl(url);
            } else {
                ctl->requestLogin(email, password);
            }
            break;
        case PosAppPhase::modePicker: ctl->requestSelectWorkMode(QStringLiteral("register")); break;
        case PosAppPhase::terminalPicker:
            if (ctl->bootstrap() && !ctl->bootstrap()->posTerminals.isEmpty())
                ctl->requestSelectTerminal(ctl->bootstrap()->posTerminals.first().code);
            else
                ctl->requestSkipTerminalSelection();
            break;
        case PosAppPhase::ready: {
            waitingForCache = true;
            // The cache is written after ready; look until the row is there.
            auto *poll = new QTimer(&app);
            poll->setInterval(200);
            QObject::connect(poll, &QTimer::timeout, &app, [&, poll] {
                if (!ctl->session() || !ctl->bootstrap() || ctl->bootstrap()->categories.isEmpty())
                    return;
                const std::optional<CachedBootstrap> row = QCoro::waitFor(BootstrapCache::load(ctl->session()->branchId));
                if (!row)
                    return;
                poll->stop();
                const std::optional<QString> &logo = ctl->bootstrap()->restaurant.logoUrl;
                const QString logoUrl = resolveMediaUrl(logo, ctl->serverUrl()).value_or(QString());
                if (posIsLogoUrl(logoUrl)) {
                    try {
                        QCoro::waitFor(PosLogoImageCache::instance().fetch(logoUrl));
                    } catch (const std::exception &error) {
                        err() << "kovra-startup-prep: the logo was not cached: " << error.what() << Qt::endl;
                    }
                }
                status = 0;
                app.quit();
            });
            poll->start();
            break;
        }
        case PosAppPhase::error:
            err() << "kovra-startup-prep: the register stopped with an error: " << ctl->errorMessageText() << Qt::endl;
            app.quit();
            break;
        default: break;
        }
    };
    QObject::connect(ctl, &PosController::changed, &app, step, Qt::QueuedConnection);
    QTimer::singleShot(0, &app, step);
    QTimer::singleShot(120s, &app, [&] {
        err() << "kovra-startup-prep: no cached ready register after 120 s (phase "
              << posAppPhaseName(ctl->phase()) << ", error: " << ctl->errorMessageText() << ")" << Qt::endl;
        app.quit();
    });
    app.exec();
    root->dispose();
    BrevanoPosApp::drainDatabase(5s);
    root.reset();
    return status;
}
