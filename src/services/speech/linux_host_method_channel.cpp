#include "services/speech/linux_host_method_channel.h"

#include <utility>

LinuxHostMethodChannel::LinuxHostMethodChannel(QString name)
    : m_name(std::move(name))
{
}

void LinuxHostMethodChannel::setCallHandler(CallHandler handler)
{
    // Kept for the interface's sake; no host ever calls it here.
    m_handler = std::move(handler);
}

QCoro::Task<QVariant> LinuxHostMethodChannel::invokeMethod(QString method, QVariant)
{
    throw HostChannelMissingError(QStringLiteral("No host handler for method %1 on channel %2")
                                      .arg(method, m_name));
    co_return QVariant();
}
