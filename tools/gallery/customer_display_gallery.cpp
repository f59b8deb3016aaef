/*
 * Sets up the customer display pairing page for a picture: a LAN service, the setup page state on
 * top of it and, where the test client is built in, a paired phone. Each call first discards the
 * previous scene's objects, then builds new ones if the name starts with "DisplayPairing"; the
 * rest of the name picks the networks and the phone. The event loop is spun until the service runs
 * or reports an error, and only then does QML get the state as pairingScene.
 */
#include "customer_display_gallery.h"

#include "gallery_memory_secrets.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "screens/customer_display/customer_display_setup_page_state.h"
#include "services/customer_display/customer_display_lan_service.h"
#include "services/secret_store.h"

#ifdef KOVRA_GALLERY_KITCHEN_BOARD
#include "support/display_test_client.h"
#endif

namespace {

// Gives the service a list fixed at construction, so the picture does not depend on the network
// adapters of the machine it is made on.
class FixedNetwork : public CustomerDisplayNetworkSource
{
public:
    explicit FixedNetwork(QList<CustomerDisplayNetworkOption> options) : options(std::move(options)) {}
    QCoro::Task<QList<CustomerDisplayNetworkOption>> findOptions() override
    {
        co_return QList<CustomerDisplayNetworkOption>(options); // a copy: co_return moves from a member
    }

private:
    QList<CustomerDisplayNetworkOption> options;
};

// These pointers turn null by themselves once deleteLater has taken effect, so a later call cannot
// reach a deleted object.
QPointer<CustomerDisplaySetupPageState> currentState;
QPointer<CustomerDisplayLanService> currentServer;
std::shared_ptr<SecretStore> secrets;
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
std::unique_ptr<DisplayTestClient> phone;
#endif

// Returns without a sign of whether the condition was met or the time ran out, so the caller has
// to look at the state again.
void settleUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

void prepareGalleryCustomerDisplay(QQmlEngine &engine, const QString &scene)
{
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
    // The phone is closed before the service it is connected to is scheduled for deletion.
    phone.reset();
#endif
    if (currentState)
        currentState->deleteLater();
    if (currentServer)
        currentServer->deleteLater();
    QQmlContext *context = engine.rootContext();
    if (!scene.startsWith(QLatin1String("DisplayPairing"))) {
        context->setContextProperty(QStringLiteral("pairingScene"), nullptr);
        return;
    }
    if (!secrets)
        secrets = std::make_shared<GalleryMemorySecrets>(); // one certificate for every picture
    QList<CustomerDisplayNetworkOption> options{{QStringLiteral("127.0.0.1"), QStringLiteral("wlan0"), QStringLiteral("wifi")}};
    if (scene.contains(u"Networks"))
        options.append({QStringLiteral("127.0.0.2"), QStringLiteral("Ethernet"), QStringLiteral("lan")});
    // Comes after the extra network is added, so a name with both words still ends up with no
    // networks.
    if (scene.contains(u"Unavailable"))
        options.clear();
    currentServer = new CustomerDisplayLanService(secrets, std::make_unique<FixedNetwork>(options), 0);
    currentState = new CustomerDisplaySetupPageState(currentServer);
    currentState->start();
    // An error ends the wait as well as success does, so a failing service need not hold the
    // picture up for the full 20 seconds.
    settleUntil([] { return currentServer->isRunning() || currentServer->lastError().has_value(); }, 20000);
#ifdef KOVRA_GALLERY_KITCHEN_BOARD
    // After an error or a timeout there may be no pairing data, and then the scene goes on without
    // a phone.
    if (scene.contains(u"Connected") && currentServer->pairingData()) {
        phone = std::make_unique<DisplayTestClient>();
        const QString token = QJsonDocument::fromJson(currentServer->pairingData()->toUtf8())
                                  .object()
                                  .value(QStringLiteral("pairingToken"))
                                  .toString();
        if (phone->connectTo(*currentServer->pairingData()))
            phone->pair(token, QStringLiteral("gallery-display-000000000001"), QStringLiteral("Counter phone"));
    }
#endif
    context->setContextProperty(QStringLiteral("pairingScene"), currentState.data());
}
