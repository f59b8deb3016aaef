/*
 * Builds the menu sections of the mobile settings page from the controller's state, the locale
 * controller and the translated texts. Nothing is cached: pageSections() computes the list on each
 * call, and sections() converts it for QML. Changes in the language, window state, controller or
 * locale controller are all passed on as the single changed() signal, which tells the page to read
 * again.
 */
#include "screens/register/more/pos_mobile_settings_page_state.h"

#include <QWindow>

#include "app/pos_display_mode.h"
#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "providers/pos_locale_controller.h"

namespace {

// The English text is handed over with the key as the fallback wording.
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

PosMobileSettingsPageState::PosMobileSettingsPageState(QObject *parent) : QObject(parent)
{
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this,
            &PosMobileSettingsPageState::changed);
    // "Enter/Exit fullscreen" follows the window, whoever changed it.
    if (QWindow *window = PosDisplayMode::window())
        connect(window, &QWindow::windowStateChanged, this, &PosMobileSettingsPageState::changed);
}

void PosMobileSettingsPageState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // The old controller is disconnected first, otherwise its changes would still refresh the page
    // after the swap.
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &PosMobileSettingsPageState::changed);
    emit changed();
}

QObject *PosMobileSettingsPageState::localeController() const
{
    return m_locale;
}

void PosMobileSettingsPageState::setLocaleController(QObject *controller)
{
    // Anything that is not a PosLocaleController becomes null, which detaches the current one.
    auto *locale = qobject_cast<PosLocaleController *>(controller);
    if (m_locale == locale)
        return;
    disconnect(m_localeConnection);
    m_locale = locale;
    if (locale)
        m_localeConnection = connect(locale, &PosLocaleController::changed, this, &PosMobileSettingsPageState::changed);
    emit changed();
}

QList<PosMoreMenuSection> PosMobileSettingsPageState::pageSections() const
{
    PosMoreMenuSection quick;
    quick.title = QStringLiteral("Quick actions");
    // Needs a controller, a loaded bootstrap and a current shift. If one is missing, the
    // open-shift entry is offered and not the close-shift one.
    const bool shiftOpen = m_controller && m_controller->bootstrap() && m_controller->bootstrap()->currentShift;
    const QList<PosMoreMenuItem> candidates = {
        quickItem("_notifications", "notifications", txt("waiterNavAlerts", "Notifications")),
        quickItem("_delivery", "directions_car", txt("shellDeliveryOrders", "Delivery orders")),
        shiftOpen ? quickItem("close_shift", "schedule", txt("opsCloseShift", "Close shift"))
                  : quickItem("open_shift", "schedule", txt("opsOpenOptional", "Optional — open when ready")),
    };
    // As the header: without a loaded bootstrap delivery counts as allowed.
    const bool delivery = !m_controller || !m_controller->bootstrap() || m_controller->bootstrap()->allowsPosDelivery();
    for (const PosMoreMenuItem &item : candidates) {
        // The delivery entry has to pass two tests: the bootstrap's delivery permission here and
        // the staff check below.
        if (item.id == u"_delivery" && !delivery)
            continue;
        // Without a controller no quick action passes, so the section keeps its title but has no
        // items.
        if (m_controller && m_controller->canOpenStaffAction(item.id))
            quick.items << item;
    }
    PosMoreMenuInputs inputs = PosMoreMenuInputs::from(m_controller);
    // Without a locale controller the value chosen by PosMoreMenuInputs::from() stands.
    if (m_locale)
        inputs.languageSwitcherShown = m_locale->switcherVisible();
    // Quick actions come first, even when empty, followed by at most seven builder groups. The cut
    // goes by position, so adding or reordering groups in the builder means checking the number
    // here.
    QList<PosMoreMenuSection> sections{quick};
    // The builder's last group holds only "logout"; the overview draws its own Sign out.
    sections << buildPosMoreMenuSections(inputs).mid(0, 7);
    return sections;
}

QVariantList PosMobileSettingsPageState::sections() const
{
    QVariantList list;
    for (const PosMoreMenuSection &section : pageSections())
        list << section.toVariant();
    return list;
}
