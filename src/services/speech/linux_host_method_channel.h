#pragma once

#include "services/speech/host_method_channel.h"

// The Linux build runs without the desktop host: nothing answers on the
// channel, so every call fails as a call to a missing host handler.
class LinuxHostMethodChannel : public HostMethodChannel
{
public:
    explicit LinuxHostMethodChannel(QString name);

    QString name() const override { return m_name; }
    void setCallHandler(CallHandler handler) override;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {}) override;

private:
    QString m_name;
};
