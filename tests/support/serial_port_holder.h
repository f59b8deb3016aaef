#pragma once

#include <QString>

#include <memory>

class QSerialPort;

// The port held open elsewhere, as by another program: while it is held, the
// serial layer's own lock refuses every other open of it.
class SerialPortHolder
{
public:
    explicit SerialPortHolder(const QString &port);
    ~SerialPortHolder();

    bool isHolding() const;

private:
    std::unique_ptr<QSerialPort> m_serial;
};
