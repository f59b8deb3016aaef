#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps the info lines logged while it lives (what a log reader sees),
// passing every message on to the handler installed before it.
class InfoLogRecorder
{
public:
    InfoLogRecorder()
    {
        lines().clear();
        earlier() = qInstallMessageHandler(&InfoLogRecorder::record);
    }
    ~InfoLogRecorder() { qInstallMessageHandler(earlier()); }
    InfoLogRecorder(const InfoLogRecorder &) = delete;
    InfoLogRecorder &operator=(const InfoLogRecorder &) = delete;

    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }
    bool anyStartsWith(const QString &start) const
    {
        for (const QString &line : lines()) {
            if (line.startsWith(start))
                return true;
        }
        return false;
    }

private:
    static QtMessageHandler &earlier()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtInfoMsg)
            lines() << message;
        if (earlier())
            earlier()(type, context, message);
    }
};
