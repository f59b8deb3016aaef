#pragma once

#include <QString>

#include "services/speech/host_method_channel.h"

// This build's end of the scanner-status channel: there is no desktop host,
// so "getStatus" is answered here from the kernel's input device list
// (/proc/bus/input/devices). A device whose name holds "barcode" or
// "scanner" counts as a scanner; one with a keyboard handler that repeats
// keys counts as a hardware keyboard.
class ProcInputScannerHost : public HostMethodChannel
{
public:
    static inline const QString defaultDevicesPath = QStringLiteral("/proc/bus/input/devices");

    explicit ProcInputScannerHost(QString name, QString devicesPath = defaultDevicesPath);

    QString name() const override { return m_name; }
    void setCallHandler(CallHandler handler) override;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {}) override;

    // {"connected", "deviceCount", "hasHardwareKeyboard"} of a device list's text.
    static QVariantMap statusOf(const QString &devicesText);

private:
    QString m_name;
    QString m_devicesPath;
};
