#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The QML load tests fail on any warning: install captureHandler with
// qInstallMessageHandler, keeping the previous handler so output still shows.
inline QStringList capturedWarnings;
inline QtMessageHandler previousHandler = nullptr;

inline void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings << message;
    if (previousHandler)
        previousHandler(type, context, message);
}
