#pragma once

#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>

#include "utils/pos_errors.h"

// A named channel to the desktop host. Values travel as QVariant: null, bool,
// numbers, QString, QVariantList/QStringList and QVariantMap.
class HostMethodChannel
{
public:
    // A call made by the host: method name and its argument.
    using CallHandler = std::function<void(const QString &method, const QVariant &argument)>;

    virtual ~HostMethodChannel() = default;

    virtual QString name() const = 0;
    // Replaces the handler of calls from the host; an empty one removes it.
    virtual void setCallHandler(CallHandler handler) = 0;
    // Calls `method` on the host and answers what the host sent back (null
    // when it sent nothing). Throws HostChannelMissingError when the host
    // has no handler for the channel, HostChannelCallError when the host
    // answered with an error.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {}) = 0;
};

class HostChannelMissingError : public PosError
{
public:
    using PosError::PosError;
};

class HostChannelCallError : public PosError
{
public:
    HostChannelCallError(const QString &code, const QString &message, const QVariant &details = {})
        : PosError(message), errorCode(code), errorDetails(details) {}
    const QString &code() const noexcept { return errorCode; }
    // What the host adds for the caller to act on, beside the message.
    const QVariant &details() const noexcept { return errorDetails; }

private:
    QString errorCode;
    QVariant errorDetails;
};
