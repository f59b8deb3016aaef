/*
 * Serves as its own host: "listen" starts a recognition session limited to the given words, "stop"
 * ends it, and another method name throws as if no host were there. One session is held at a time,
 * and its results go to the call handler as a map of "words" and "final".
 */
#include "services/speech/linux_host_method_channel.h"

#include <QPointer>
#include <QVariantMap>
#include <QtDebug>

#include <utility>

#include "services/speech/speech_session.h"

LinuxHostMethodChannel::LinuxHostMethodChannel(QString name)
    : m_name(std::move(name))
{
}

LinuxHostMethodChannel::~LinuxHostMethodChannel()
{
    endSession();
}

void LinuxHostMethodChannel::setCallHandler(CallHandler handler)
{
    m_handler = std::move(handler);
}

QCoro::Task<QVariant> LinuxHostMethodChannel::invokeMethod(QString method, QVariant argument)
{
    if (method == QLatin1String("stop")) {
        endSession();
        co_return QVariant();
    }
    if (method != QLatin1String("listen")) {
        throw HostChannelMissingError(QStringLiteral("No host handler for method %1 on channel %2")
                                          .arg(method, m_name));
    }
    endSession();
    SpeechSessionOptions options;
    options.vocabulary = argument.toMap().value(QStringLiteral("words")).toStringList();
    // Without words there is nothing to listen for; an earlier session has been ended by then all
    // the same.
    if (options.vocabulary.isEmpty())
        co_return false;
    auto session = std::make_unique<SpeechSession>(options);
    SpeechSession *listening = session.get();
    m_session = std::move(session);
    QObject::connect(listening, &SpeechSession::result, listening,
                     [this](const QString &words, bool isFinal) { callBack(words, isFinal); });
    // The caller learns of an end only through its own stop.
    QObject::connect(listening, &SpeechSession::failed, listening,
                     [](const QString &message) { qWarning() << "Menu speech stopped:" << message; });
    QPointer<SpeechSession> alive(listening);
    const QString failure = co_await listening->start();
    // While start is awaited, a stop or another listen may have released this session. The call
    // then answers false and leaves the newer session alone.
    if (!alive || m_session.get() != listening)
        co_return false;
    if (!failure.isEmpty()) {
        endSession();
        throw HostChannelCallError(QStringLiteral("listenFailed"), failure);
    }
    co_return true;
}

void LinuxHostMethodChannel::callBack(const QString &words, bool isFinal)
{
    // The copy keeps the handler alive if it replaces m_handler while it runs.
    const CallHandler handler = m_handler;
    if (!handler)
        return;
    QVariantMap argument;
    argument.insert(QStringLiteral("words"), words);
    argument.insert(QStringLiteral("final"), isFinal);
    handler(QStringLiteral("result"), argument);
}

void LinuxHostMethodChannel::endSession()
{
    // Releasing first leaves m_session empty while stop runs, so a nested call finds nothing to
    // end.
    if (SpeechSession *session = m_session.release()) {
        session->stop();
        session->deleteLater();
    }
}
