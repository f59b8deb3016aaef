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

// Warnings of the QML side only: tests over the real controller also catch
// the machine's sound system reporting its own trouble when a click plays.
inline QStringList capturedQmlWarnings()
{
    QStringList found;
    for (const QString &warning : capturedWarnings) {
        if (warning.contains(QStringLiteral("qrc:/")) || warning.contains(QStringLiteral(".qml")))
            found << warning;
    }
    return found;
}
