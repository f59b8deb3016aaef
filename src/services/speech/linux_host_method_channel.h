#pragma once

#include <memory>

#include "services/speech/host_method_channel.h"

class SpeechSession;

// The dictation service of the Linux build, answering on the channel itself:
// "listen" with "words" runs the offline recogniser limited to those words and
// calls back "result" for each partial and final hearing; "stop" ends it.
class LinuxHostMethodChannel : public HostMethodChannel
{
public:
    explicit LinuxHostMethodChannel(QString name);
    ~LinuxHostMethodChannel() override;

    QString name() const override { return m_name; }
    void setCallHandler(CallHandler handler) override;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {}) override;

private:
    void endSession();
    void callBack(const QString &words, bool isFinal);

    QString m_name;
    CallHandler m_handler;
    std::unique_ptr<SpeechSession> m_session;
};
