#include "screens/register/more/pos_mobile_settings_page_state.h"

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"

namespace {

QString txt(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

PosMoreMenuItem quickItem(const char *id, const char *icon, const QString &label)
{
    PosMoreMenuItem item;
    item.id = QString::fromLatin1(id);
    item.icon = QString::fromLatin1(icon);
    item.label = label;
    return item;
}

} // namespace

const QStringList PosMobileSettingsPageState::categoryTitles = {
    QStringLiteral("Quick Actions"), QStringLiteral("Store"),   QStringLiteral("Register"),
    QStringLiteral("Display"),       QStringLiteral("Security"), QStringLiteral("Device"),
    QStringLiteral("Support"),       QStringLiteral("Account"),
};

PosMobileSettingsPageState::PosMobileSettingsPageState(QObject *parent) : QObject(parent) {}

void PosMobileSettingsPageState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &PosMobileSettingsPageState::changed);
    emit changed();
}

QList<PosMoreMenuSection> PosMobileSettingsPageState::pageSections() const
{
    PosMoreMenuSection quick;
    quick.title = categoryTitles.first();
    const bool shiftOpen = m_controller && m_controller->bootstrap() && m_controller->bootstrap()->currentShift;
    const QList<PosMoreMenuItem> candidates = {
        quickItem("_notifications", "notifications", txt("waiterNavAlerts", "Notifications")),
        quickItem("_delivery", "delivery_dining", txt("shellDeliveryOrders", "Delivery orders")),
        shiftOpen ? quickItem("close_shift", "stop", txt("opsCloseShift", "Close shift"))
                  : quickItem("open_shift", "play_arrow", txt("opsOpenShift", "Open shift")),
    };
    for (const PosMoreMenuItem &item : candidates) {
        if (m_controller && m_controller->canOpenStaffAction(item.id))
            quick.items << item;
    }
    QList<PosMoreMenuSection> sections{quick};
    sections << buildPosMoreMenuSections(PosMoreMenuInputs::from(m_controller));
    return sections;
}

QVariantList PosMobileSettingsPageState::categories() const
{
    const QList<PosMoreMenuSection> sections = pageSections();
    QVariantList list;
    for (int i = 0; i < categoryTitles.size() && i < sections.size(); ++i) {
        if (sections[i].items.isEmpty())
            continue;
        QVariantMap category = sections[i].toVariant();
        category.insert(QStringLiteral("title"), categoryTitles[i]);
        list << category;
    }
    return list;
}

QString PosMobileSettingsPageState::userName() const
{
    return m_controller ? m_controller->userName().trimmed() : QString();
}

QString PosMobileSettingsPageState::signOutLabel() const
{
    return txt("commonSignOut", "Sign out");
}

void PosMobileSettingsPageState::tap(const QString &key)
{
    emit actionTapped(key);
}
