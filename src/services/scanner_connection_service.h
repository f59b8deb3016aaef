#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

// The barcode scanner's connection status for the status screens. This build
// has no way to look for scanners: once started it says so, and stays "not
// connected" (keyboard-wedge scanners still type into the register).
class ScannerConnectionService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QStringList devices READ devices NOTIFY changed)
    Q_PROPERTY(bool hasHardwareKeyboard READ hasHardwareKeyboard NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit ScannerConnectionService(QObject *parent = nullptr);

    bool connected() const { return m_connected; }
    QStringList devices() const { return m_devices; }
    bool hasHardwareKeyboard() const { return m_hasHardwareKeyboard; }
    QString message() const { return m_message; }
    bool isStarted() const { return m_started; }
    bool isDisposed() const { return m_disposed; }

    // Acts on the first call only.
    QCoro::Task<void> start();
    void dispose();

signals:
    void changed();

private:
    bool m_connected = false;
    QStringList m_devices;
    bool m_hasHardwareKeyboard = false;
    QString m_message;
    bool m_started = false;
    bool m_disposed = false;
};
