/*
 * Opens the port read-write on construction and keeps it until destruction; isHolding() tells
 * whether that open succeeded.
 */
#include "support/serial_port_holder.h"

#include <QSerialPort>

SerialPortHolder::SerialPortHolder(const QString &port)
    : m_serial(std::make_unique<QSerialPort>(port))
{
    m_serial->open(QIODevice::ReadWrite);
}

SerialPortHolder::~SerialPortHolder() = default;

bool SerialPortHolder::isHolding() const
{
    return m_serial->isOpen();
}
