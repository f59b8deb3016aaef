#include "services/speech/linux_host_method_channel.h"

#include <utility>

LinuxHostMethodChannel::LinuxHostMethodChannel(QString name)
    : m_name(std::move(name))
{
}

void LinuxHostMethodChannel::setCallHandler(CallHandler)
{
    // No host ever calls in here, so the handler is not kept.
}

QCoro::Task<QVariant> LinuxHostMethodChannel::invokeMethod(QString method, QVariant)
{
    throw HostChannelMissingError(QStringLiteral("No host handler for method %1 on channel %2")
                                      .arg(method, m_name));
    co_return QVariant();
}
