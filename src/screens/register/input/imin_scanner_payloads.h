#pragma once

#include <QObject>
#include <QString>

// The code broadcast of a terminal's built-in scanner. This build has no
// producer: the stream never delivers, and listening to it does nothing more.
class IminScannerPayloads : public QObject
{
    Q_OBJECT

public:
    static IminScannerPayloads *instance()
    {
        static IminScannerPayloads stream;
        return &stream;
    }

signals:
    void payload(const QString &code);
};
