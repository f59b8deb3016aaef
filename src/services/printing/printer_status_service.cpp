#include "services/printing/printer_status_service.h"

#include <QDebug>

PrinterStatusService::PrinterStatusService(QObject *parent)
    : QObject(parent)
{
}

PrinterStatusService::~PrinterStatusService() = default;

QCoro::Task<void> PrinterStatusService::start()
{
    if (m_started || m_disposed)
        co_return;
    m_started = true;
    try {
        co_await startChecking();
    } catch (const std::exception &error) {
        qWarning().noquote() << "PrinterStatusService start failed:" << error.what();
    }
}

void PrinterStatusService::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    stopChecking();
}

void PrinterStatusService::setHealth(const PrinterHealth &health)
{
    if (health == m_health)
        return;
    m_health = health;
    emit changed();
}

QCoro::Task<void> PrinterStatusService::refresh(bool)
{
    co_return;
}
