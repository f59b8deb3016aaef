#include "services/scanner_connection_service.h"

#include <QDebug>

#include "l10n/pos_translation_store.h"

ScannerConnectionService::ScannerConnectionService(QObject *parent)
    : QObject(parent),
      m_message(PosTranslationStore::text(QStringLiteral("scannerChecking"),
                                          QStringLiteral("Checking scanner connection…")))
{
}

QCoro::Task<void> ScannerConnectionService::start()
{
    if (m_started || m_disposed)
        co_return;
    m_started = true;
    qInfo().noquote() << "[SCANNER] scanner detection is not available in this build";
    m_message = PosTranslationStore::text(QStringLiteral("scannerDetectionUnavailable"),
                                          QStringLiteral("Scanner detection is not available on this device."));
    emit changed();
}

void ScannerConnectionService::dispose()
{
    m_disposed = true;
}
