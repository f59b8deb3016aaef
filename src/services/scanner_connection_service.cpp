/*
 * Keeps one record of the scanner state and replaces it whole from the first host channel that
 * answers. start(), the poll timer and the return to the foreground lead to refresh(), which
 * awaits readScannerConnectionStatus() and then emits changed(). The service may be destroyed or
 * disposed while a check waits, so the coroutines hold a QPointer and look at it before they touch
 * members again. Polling begins with start(), and dispose() ends it for good.
 */
#include "services/scanner_connection_service.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <cmath>

#include "services/scanner_status_host.h"
#include "services/speech/linux_host_method_channel.h"

namespace {

ScannerConnectionService::Channels standardChannels()
{
    ScannerConnectionService::Channels channels;
    channels.push_back(std::make_shared<ProcInputScannerHost>(ScannerConnectionService::primaryChannel));
    channels.push_back(std::make_shared<LinuxHostMethodChannel>(ScannerConnectionService::secondaryChannel));
    return channels;
}

ScannerConnectionStatus statusWith(const QString &message)
{
    ScannerConnectionStatus status;
    status.message = message;
    return status;
}

} // namespace

ScannerConnectionService::ScannerConnectionService(QObject *parent)
    : ScannerConnectionService(standardChannels(), defaultPollInterval, parent)
{
}

ScannerConnectionService::ScannerConnectionService(Channels channels, std::chrono::milliseconds pollInterval,
                                                   QObject *parent)
    : QObject(parent)
    , m_channels(std::move(channels))
    , m_status(statusWith(checkingMessage))
{
    m_poll.setInterval(pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &ScannerConnectionService::requestRefresh);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &ScannerConnectionService::onApplicationStateChanged);
    }
}

ScannerConnectionService::~ScannerConnectionService() = default;

QString ScannerConnectionService::detail() const
{
    return connected() ? connectedMessage : m_status.message;
}

QCoro::Task<void> ScannerConnectionService::start()
{
    if (m_started || m_disposed)
        co_return;
    // Set before the first await, so a second start() made while the first check still waits
    // returns at once.
    m_started = true;
    QPointer<ScannerConnectionService> self(this);
    try {
        co_await refresh();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[SCANNER] status check failed:" << error.what();
    }
    if (!self || self->m_disposed)
        co_return;
    self->m_poll.stop();
    self->m_poll.start();
}

QCoro::Task<void> ScannerConnectionService::refresh()
{
    if (m_disposed)
        co_return;
    QPointer<ScannerConnectionService> self(this);
    // The channel list is passed by value: the check keeps its own handles even when the service
    // goes away. If it throws, the last record stays and changed() is not emitted.
    const ScannerConnectionStatus status = co_await readScannerConnectionStatus(m_channels);
    if (!self || self->m_disposed)
        co_return;
    self->m_status = status;
    emit self->changed();
}

void ScannerConnectionService::requestRefresh()
{
    // The lambda captures nothing and takes the pointer as a parameter, because a coroutine keeps
    // its parameters but not the captures of a temporary lambda. Nobody awaits this task, so
    // failures have to be caught and logged inside it.
    [](QPointer<ScannerConnectionService> self) -> QCoro::Task<void> {
        try {
            if (self)
                co_await self->refresh();
        } catch (const std::exception &error) {
            qWarning().noquote() << "[SCANNER] status check failed:" << error.what();
        } catch (...) {
            qWarning().noquote() << "[SCANNER] status check failed";
        }
    }(QPointer<ScannerConnectionService>(this));
}

void ScannerConnectionService::markInput()
{
    if (m_disposed)
        return;
    emit inputMarked();
    emit changed();
}

void ScannerConnectionService::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Only hidden or suspended is the background; another program's window
    // in front leaves the register in the foreground.
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        m_inBackground = true;
        return;
    }
    // Going Active, Inactive, Active asks nothing, as the flag was never set; Suspended, Inactive,
    // Active asks once, as Inactive leaves the flag standing.
    if (state == Qt::ApplicationActive && m_inBackground) {
        m_inBackground = false;
        requestRefresh();
    }
}

void ScannerConnectionService::dispose()
{
    if (m_disposed)
        return;
    // A check still waiting sees this flag when it resumes and drops its answer.
    m_disposed = true;
    m_poll.stop();
    disconnect(QCoreApplication::instance(), nullptr, this, nullptr);
}

ScannerConnectionStatus ScannerConnectionService::statusFromAnswer(const QVariantMap &answer)
{
    ScannerConnectionStatus status;
    const QVariant connected = answer.value(QStringLiteral("connected"));
    const QVariant keyboard = answer.value(QStringLiteral("hasHardwareKeyboard"));
    const QVariant count = answer.value(QStringLiteral("deviceCount"));
    // Only a real bool counts: the text "true" reads as false here, whereas the count below also
    // takes a number given as text.
    status.connected = connected.typeId() == QMetaType::Bool && connected.toBool();
    status.hasHardwareKeyboard = keyboard.typeId() == QMetaType::Bool && keyboard.toBool();
    switch (count.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double value = count.toDouble();
        // Fractions are cut toward zero, so 2.9 gives 2; NaN and infinity give 0.
        status.deviceCount = std::isfinite(value) ? int(std::trunc(value)) : 0;
        break;
    }
    case QMetaType::QString: {
        bool ok = false;
        // The text " 3 " gives 3; "2.5" is no whole number and gives 0.
        const int value = count.toString().trimmed().toInt(&ok);
        status.deviceCount = ok ? value : 0;
        break;
    }
    default:
        status.deviceCount = 0;
    }
    status.message = status.connected ? connectedMessage : notConnectedMessage;
    return status;
}

QCoro::Task<ScannerConnectionStatus> ScannerConnectionService::readScannerConnectionStatus(Channels channels)
{
    for (const std::shared_ptr<HostMethodChannel> &channel : channels) {
        QVariant answer;
        try {
            const QString method = QStringLiteral("getStatus");
            answer = co_await channel->invokeMethod(method);
        } catch (const HostChannelMissingError &) {
            continue;
        } catch (const HostChannelCallError &error) {
            // A channel that exists but fails ends the search; a missing one or a null answer
            // passes the question on to the next.
            qWarning().noquote() << "[SCANNER]" << channel->name() << "answered an error:" << error.message();
            co_return statusWith(unableMessage);
        }
        if (answer.typeId() == QMetaType::QVariantMap)
            co_return statusFromAnswer(answer.toMap());
        if (answer.isNull())
            continue;
        throw PosStateError(QStringLiteral("The scanner status answer is not a map."));
    }
    // Reached when no channel gave an answer, also with an empty list: that reads as not
    // connected, not as an error.
    co_return statusWith(notConnectedMessage);
}
