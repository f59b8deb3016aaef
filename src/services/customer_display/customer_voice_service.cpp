#include "services/customer_display/customer_voice_service.h"

#include <QSettings>

#include "services/pos_storage.h"

CustomerVoiceService::CustomerVoiceService(QObject *parent)
    : QObject(parent)
{
}

CustomerVoiceService &CustomerVoiceService::instance()
{
    static CustomerVoiceService *service = new CustomerVoiceService();
    return *service;
}

QCoro::Task<void> CustomerVoiceService::loadSettings()
{
    try {
        const bool enabled = PosStorage::openPreferences()->value(enabledKey, true).toBool();
        if (enabled != m_enabled) {
            m_enabled = enabled;
            emit changed();
        }
    } catch (...) {
    }
    co_return;
}
