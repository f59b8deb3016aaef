/*
 * Turns the display server's current situation into the texts, colours and rows the pairing page
 * binds to. No value is cached: each reader asks the server again, and the server's changed signal
 * is passed on so the bindings re-read. Most texts go through byPhase, which picks one of four
 * values from the failure, connection and running checks. The commands at the end go straight to
 * the server. The server is held by a QPointer that turns null when it is destroyed, so readers
 * and commands test it first.
 */
#include "screens/customer_display/customer_display_setup_page_state.h"

#include <QRegularExpression>

#include <algorithm>

#include "services/customer_display/customer_display_lan_service.h"
#include "widgets/pos_toast_host.h"

CustomerDisplaySetupPageState::CustomerDisplaySetupPageState(CustomerDisplayLanService *server, QObject *parent)
    : QObject(parent), server(server)
{
    // Signal to signal: a server change reaches the page without any work here. Without a server
    // the page simply stays in its starting phase.
    if (server)
        connect(server, &CustomerDisplayLanService::changed, this, &CustomerDisplaySetupPageState::changed);
}

bool CustomerDisplaySetupPageState::connected() const
{
    return server && !server->devices().isEmpty();
}

QString CustomerDisplaySetupPageState::phase() const
{
    return byPhase(QStringLiteral("connected"), QStringLiteral("failed"), QStringLiteral("waiting"),
                   QStringLiteral("starting"));
}

template <typename T>
T CustomerDisplaySetupPageState::byPhase(T connected, T failed, T waiting, T starting) const
{
    // The order of the checks is the rule: an error text outranks connected devices, and devices
    // outrank a running server. All four arguments are evaluated before the choice, so they must
    // be cheap and free of side effects.
    if (this->failed())
        return failed;
    if (this->connected())
        return connected;
    return server && server->isRunning() ? waiting : starting;
}

QString CustomerDisplaySetupPageState::statusPillText() const
{
    return byPhase(QStringLiteral("Connected"), QStringLiteral("Pairing unavailable"),
                   QStringLiteral("Waiting for device"), QStringLiteral("Starting..."));
}

QColor CustomerDisplaySetupPageState::statusDotColor() const
{
    return byPhase(QColor(0xFF079B35), QColor(0xFFD32F2F), QColor(0xFFFF6500), QColor(0xFFFF6500));
}

QColor CustomerDisplaySetupPageState::statusPillColor() const
{
    return byPhase(QColor(0xFFEAF8EF), QColor(0xFFFFEEEE), QColor(0xFFFFF2E9), QColor(0xFFFFF2E9));
}

QString CustomerDisplaySetupPageState::scanArea() const
{
    if (failed())
        return QStringLiteral("error");
    // Pairing data wins over a connected display, so the code stays visible as long as the server
    // offers one; "paired" appears only once there is no code to show.
    if (!pairingData().isEmpty())
        return QStringLiteral("qr");
    if (connected())
        return QStringLiteral("paired");
    return QStringLiteral("progress");
}

QString CustomerDisplaySetupPageState::errorText() const
{
    return server ? server->lastError().value_or(QString()) : QString();
}

QString CustomerDisplaySetupPageState::pairingData() const
{
    return server ? server->pairingData().value_or(QString()) : QString();
}

bool CustomerDisplaySetupPageState::failed() const
{
    return !errorText().isEmpty();
}

QString CustomerDisplaySetupPageState::connectionTitle() const
{
    return byPhase(QStringLiteral("QR Display Connected"), QStringLiteral("Pairing unavailable"),
                   QStringLiteral("Ready to Pair"), QStringLiteral("Starting..."));
}

QString CustomerDisplaySetupPageState::connectionLine() const
{
    return byPhase(QStringLiteral("Payment QR codes will appear automatically."), errorText(),
                   QStringLiteral("Waiting for Android device to connect..."), QString());
}

QString CustomerDisplaySetupPageState::ipAddressText() const
{
    // No address is offered while the server cannot start.
    if (failed())
        return QStringLiteral("—");
    if (!server)
        return QStringLiteral("Starting...");
    // The address the server listens on comes first; only without one are the option labels
    // searched.
    if (const auto address = server->listenAddress())
        return *address;
    static const QRegularExpression dottedQuad(QStringLiteral("\\b(?:\\d{1,3}\\.){3}\\d{1,3}\\b"));
    // The first label containing four dotted number groups supplies the address, stripped of the
    // text around it. The pattern checks the shape, not that each group is 255 or less.
    for (const QString &label : server->connectionOptions()) {
        const QRegularExpressionMatch match = dottedQuad.match(label);
        if (match.hasMatch())
            return match.captured(0);
    }
    return QStringLiteral("Starting...");
}

QVariantList CustomerDisplaySetupPageState::networkChips() const
{
    QVariantList chips;
    // With a single connection there is nothing to choose between, so no chips are returned.
    if (!server || server->connections().size() <= 1)
        return chips;
    // Without a listen address this is empty, and no chip that carries an address is marked as
    // selected.
    const QString chosen = server->listenAddress().value_or(QString());
    for (const CustomerDisplayNetworkOption &option : server->connections()) {
        chips.append(QVariantMap{{QStringLiteral("label"), option.transport.toUpper() + QLatin1Char(' ') + option.address},
                                 {QStringLiteral("address"), option.address},
                                 {QStringLiteral("selected"), option.address == chosen}});
    }
    return chips;
}

QVariantList CustomerDisplaySetupPageState::devices() const
{
    QVariantList rows;
    if (!server)
        return rows;
    for (const CustomerDisplayDevice &device : server->devices()) {
        rows.append(QVariantMap{
            {QStringLiteral("deviceId"), device.deviceId},
            {QStringLiteral("name"), device.deviceName},
            {QStringLiteral("detail"), device.remoteAddress + QStringLiteral(" - connected ")
                                           + device.connectedAt.toLocalTime().toString(QStringLiteral("HH:mm"))}});
    }
    return rows;
}

QString CustomerDisplaySetupPageState::devicesHeader() const
{
    return QStringLiteral("Connected Devices (%1)").arg(server ? server->devices().size() : 0);
}

QString CustomerDisplaySetupPageState::layoutFor(qreal width, qreal height)
{
    // Width decides first: 979 is narrow at any height, while 980 by 779 gives "wideScroll" and
    // 980 by 780 gives "wide".
    if (width < wideMinWidth)
        return QStringLiteral("narrow");
    return height < tallMinHeight ? QStringLiteral("wideScroll") : QStringLiteral("wide");
}

qreal CustomerDisplaySetupPageState::sideMargin(qreal width)
{
    return width < wideMinWidth ? 16 : 32;
}

qreal CustomerDisplaySetupPageState::contentWidth(qreal width)
{
    // A width of 980 leaves 980 - 64 = 916, and the cap of 1320 is reached at 1384. A width of 20
    // would give -12, which is raised to 0.
    return std::max<qreal>(0, std::min<qreal>(1320, width - 2 * sideMargin(width)));
}

qreal CustomerDisplaySetupPageState::qrSize(qreal width)
{
    const qreal content = contentWidth(width);
    // A narrow width of 360 gives 328 of content and a code of 236; from 404 upwards the cap of
    // 280 holds, and the floor is 140.
    if (width < wideMinWidth)
        return std::max<qreal>(140, std::min<qreal>(280, content - 92));
    // Half the content after an 18 gap, less 92. At the smallest wide width this is (916 - 18) / 2
    // - 92 = 357, so the cap of 270 decides.
    return std::max<qreal>(140, std::min<qreal>(270, (content - 18) / 2 - 92));
}

void CustomerDisplaySetupPageState::start()
{
    if (server)
        runPosTaskShowingErrors(server->start());
}

void CustomerDisplaySetupPageState::refreshPairingCode()
{
    if (server)
        runPosTaskShowingErrors(server->refreshPairingCode());
}

void CustomerDisplaySetupPageState::selectConnection(const QString &address)
{
    if (server)
        runPosTaskShowingErrors(server->selectConnection(address));
}

void CustomerDisplaySetupPageState::restart()
{
    if (server)
        runPosTaskShowingErrors(server->restart());
}

void CustomerDisplaySetupPageState::disconnectDevice(const QString &deviceId)
{
    // This is the service's own disconnect taking a device id; QObject::disconnect has no overload
    // for a QString.
    if (server)
        server->disconnect(deviceId);
}
