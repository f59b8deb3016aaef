/*
 * Turns HTTP health probes into a status of checking, online or offline. The timer, platform
 * network events, a new address and a return to the foreground all go through checkConnectivity(),
 * which lets one probe run at a time and hands its answer to everyone who asked meanwhile.
 * probeOnce() applies the rules for failures, and setStatus() logs and signals the outcome. Since
 * the service can be destroyed or disposed while a probe is out, coroutines check a QPointer and
 * m_disposed before touching members again. The periodic timer runs only after initialize().
 */
#include "services/offline/connectivity_service.h"

#include "services/pos_api.h"

#include <QDebug>
#include <QNetworkInformation>
#include <QUrl>

#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

// One probe in flight; later callers wait for its answer instead of starting
// their own.
struct ConnectivityService::SharedProbe
{
    bool done = false;
    bool reachable = false;
    std::vector<std::coroutine_handle<>> waiters;

    // The result is stored before anyone is resumed, so a waiter that awaits this probe again gets
    // the answer at once. The list is moved out first, so the loop never walks a member that
    // resumed code could reach.
    void finish(bool result)
    {
        done = true;
        reachable = result;
        const std::vector<std::coroutine_handle<>> ready = std::exchange(waiters, {});
        for (const std::coroutine_handle<> &waiter : ready)
            waiter.resume();
    }

    struct Awaiter
    {
        // Shared ownership keeps the probe alive until the waiter has read its result, even after
        // the service has dropped it.
        std::shared_ptr<SharedProbe> probe;
        bool await_ready() const noexcept { return probe->done; }
        void await_suspend(std::coroutine_handle<> waiter) { probe->waiters.push_back(waiter); }
        bool await_resume() const noexcept { return probe->reachable; }
    };
};

namespace {

// For callers that cannot await. The task is taken by value so that this coroutine's frame owns it
// while it runs, and exceptions end here in the log because nobody is left to receive them.
QCoro::Task<void> runDetached(QCoro::Task<bool> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning() << "ConnectivityService probe failed:" << error.what();
    } catch (...) {
        qWarning() << "ConnectivityService probe failed";
    }
}

} // namespace

bool posIsUnreachableFailure(const std::exception &error)
{
    const auto *failure = dynamic_cast<const PosApiException *>(&error);
    return failure && failure->isNoReply();
}

ConnectivityService::ConnectivityService(PosApi *api, QObject *parent)
    : QObject(parent), m_api(api)
{
    m_timer.setInterval(m_probeInterval);
    connect(&m_timer, &QTimer::timeout, this, &ConnectivityService::checkInBackground);
}

ConnectivityService::~ConnectivityService()
{
    dispose();
}

void ConnectivityService::setProbeInterval(std::chrono::milliseconds interval)
{
    // Kept for initialize(), which starts the timer with it; a timer already running takes the new
    // interval from the next line.
    m_probeInterval = interval;
    m_timer.setInterval(interval);
}

void ConnectivityService::setProbeTimeout(std::chrono::milliseconds timeout)
{
    m_probeTimeout = timeout;
}

QCoro::Task<void> ConnectivityService::initialize()
{
    if (m_disposed)
        co_return;
    followPlatformEvents();
    // The service may be deleted during the first probe, so the timer is touched only after this
    // pointer and m_disposed are checked.
    const QPointer<ConnectivityService> self(this);
    co_await checkConnectivity();
    if (!self || self->m_disposed)
        co_return;
    m_timer.start(m_probeInterval);
}

QCoro::Task<bool> ConnectivityService::checkConnectivity()
{
    if (m_disposed)
        co_return false;
    if (m_probe) {
        // A named awaiter: GCC 12 destroys a braced temporary in a co_await twice.
        SharedProbe::Awaiter joined{m_probe};
        const bool shared = co_await joined;
        co_return shared;
    }

    const auto probe = std::make_shared<SharedProbe>();
    m_probe = probe;
    const QPointer<ConnectivityService> self(this);
    bool reachable = false;
    try {
        reachable = co_await probeOnce();
    } catch (...) {
        // Any exception counts as unreachable. It must not escape, or finish() would be skipped
        // and the waiters would stay suspended for good.
        reachable = false;
    }
    // Cleared before the waiters wake, so one that asks for another check starts a new probe
    // instead of joining this finished one.
    if (self && self->m_probe == probe)
        self->m_probe.reset();
    // Waiters resume even when this service is gone: they hold the probe, not us.
    probe->finish(reachable);
    co_return reachable;
}

QCoro::Task<bool> ConnectivityService::probeOnce()
{
    if (m_disposed)
        co_return false;
    // Without an address there is nothing to probe, so the status goes offline at once, without
    // the grace of a second failure; a register that is online in the background keeps its status.
    if (!m_serverUrl || m_serverUrl->trimmed().isEmpty()) {
        if (m_inBackground && m_status == ConnectionStatus::online)
            co_return true;
        setStatus(ConnectionStatus::offline);
        co_return false;
    }

    const QPointer<ConnectivityService> self(this);
    const QString probed = *m_serverUrl;
    const bool reachable = co_await probeHealth(m_api, probed, m_probeTimeout);
    if (!self || self->m_disposed)
        co_return false;
    // The address changed while this probe was out: its answer is about the old
    // server, and whoever waits on it (the change's own check) wants the new one's.
    if (m_serverUrl.value_or(QString()) != probed) {
        const bool current = co_await probeOnce();
        co_return current;
    }

    if (reachable) {
        m_failureCount = 0;
        setStatus(ConnectionStatus::online);
        co_return true;
    }
    // A suspended desktop often loses the network for a moment; that says
    // nothing about the server.
    if (m_inBackground && m_status == ConnectionStatus::online)
        co_return false;
    // While online, the first failure makes the count 1 and leaves the status alone, though the
    // caller still gets false; the second makes it 2 and turns it offline. From checking, one
    // failure is enough. A success resets the count.
    ++m_failureCount;
    if (m_status == ConnectionStatus::online && m_failureCount < 2)
        co_return false;
    setStatus(ConnectionStatus::offline);
    co_return false;
}

QCoro::Task<bool> ConnectivityService::probeHealth(QPointer<PosApi> api, QString serverUrl,
                                                   std::chrono::milliseconds timeout)
{
    if (!api)
        co_return false;
    const PosApiTransport net = api->transport();

    QString base = serverUrl.trimmed();
    // healthPath begins with a slash, so trailing ones are cut to avoid doubling it.
    while (base.endsWith(u'/'))
        base.chop(1);
    PosHttpRequest request;
    request.method = "GET";
    request.url = QUrl(base + QLatin1String(healthPath));
    request.timeout = timeout;

    try {
        const PosHttpReply reply = co_await net.send(std::move(request));
        // A 401 or 404 still proves that a server answered; a 503 counts as unreachable.
        co_return reply.status >= 200 && reply.status < 500;
    } catch (...) {
        // No reply, a bad address, or no reply within the time limit: a
        // server that does not answer in time is not reachable for a sale.
        co_return false;
    }
}

void ConnectivityService::updateServerUrl(const QString &serverUrl)
{
    // Stored before the check, which reads it. If a probe is already out, the check joins it, and
    // probeOnce() repeats it for the new address.
    m_serverUrl = serverUrl;
    runDetached(checkConnectivity());
}

void ConnectivityService::setInBackground(bool inBackground)
{
    if (m_inBackground == inBackground)
        return;
    m_inBackground = inBackground;
    if (!m_disposed)
        emit inBackgroundChanged();
    if (!inBackground)
        runDetached(checkConnectivity());
}

void ConnectivityService::dispose()
{
    // A probe in flight is not cancelled; this flag makes it drop its result when it returns.
    // Calling dispose() twice is harmless.
    m_disposed = true;
    for (const QMetaObject::Connection &connection : std::as_const(m_platformConnections))
        disconnect(connection);
    m_platformConnections.clear();
    m_timer.stop();
}

void ConnectivityService::setStatus(ConnectionStatus status)
{
    if (m_disposed)
        return;
    // Logged before the comparison, so a changed address is reported even when the status stays
    // the same.
    logStatus(status);
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void ConnectivityService::logStatus(ConnectionStatus status)
{
    if (status == ConnectionStatus::checking)
        return;
    const QString server = m_serverUrl.value_or(QString()).trimmed();
    if (m_logged && m_logged->first == status && m_logged->second == server)
        return;
    m_logged = std::pair(status, server);
    if (server.isEmpty())
        qInfo().noquote() << "No server address set: offline";
    else if (status == ConnectionStatus::offline)
        qInfo().noquote() << QStringLiteral("Server %1 unreachable").arg(server);
    else
        qInfo().noquote() << QStringLiteral("Server %1 reachable").arg(server);
}

void ConnectivityService::followPlatformEvents()
{
    // Connections already made mean a second initialize() must not add duplicates, which would
    // trigger several checks per event.
    if (!m_platformConnections.isEmpty())
        return;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return; // no backend here: the periodic probe alone decides
    m_platformConnections.append(connect(info, &QNetworkInformation::reachabilityChanged, this,
                                         &ConnectivityService::checkInBackground));
    m_platformConnections.append(connect(info, &QNetworkInformation::transportMediumChanged, this,
                                         &ConnectivityService::checkInBackground));
}

void ConnectivityService::checkInBackground()
{
    if (m_disposed)
        return;
    runDetached(checkConnectivity());
}
