/*
 * Turns the controller's data, the window size and the kitchen and notification counts into what
 * the register's top bar shows. Nothing derived is stored: the getters work it out on each read,
 * and the changed signal, sent by the setters, the controller and a language switch, makes bound
 * QML read again. controls() builds the icon entries in display order, and tap() turns the key of
 * a tapped entry into a request signal, so the keys in both have to match.
 */
#include "screens/register/header/pos_register_app_bar_state.h"

#include <QDesktopServices>
#include <QUrl>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "theme/pos_theme.h"
#include "utils/media_url.h"

namespace {

QString txt(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

// Builds one entry of controls(). The count becomes text here, so 12 arrives as "9+" and 0 as an
// empty badge; an empty colour leaves the choice to the theme.
QVariantMap control(const char *key, QString tooltip, QString label, const char *icon, int badge = 0,
                    QString badgeColor = {}, QString iconColor = {})
{
    return {
        {QStringLiteral("key"), QString::fromLatin1(key)},
        {QStringLiteral("tooltip"), tooltip},
        {QStringLiteral("label"), label.trimmed()},
        {QStringLiteral("icon"), QString::fromLatin1(icon)},
        {QStringLiteral("badge"), PosRegisterAppBarState::badgeText(badge)},
        {QStringLiteral("badgeColor"), badgeColor},
        {QStringLiteral("iconColor"), iconColor},
    };
}

} // namespace

PosRegisterAppBarState::PosRegisterAppBarState(QObject *parent) : QObject(parent)
{
    // The labels and tooltips are looked up on every read: a language switch redraws them.
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this, &PosRegisterAppBarState::changed);
}

void PosRegisterAppBarState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // Cuts the link to the former controller, whose changes would otherwise go on redrawing the
    // bar. On the first call the handle is empty and this does nothing.
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &PosController::changed, this, &PosRegisterAppBarState::changed);
    emit changed();
}

void PosRegisterAppBarState::setWindowWidth(qreal width)
{
    // The comparison is relative, so rounding noise in a resize causes no redraw; against a width
    // of 0 only an exact 0 counts as equal.
    if (qFuzzyCompare(m_window.width(), width))
        return;
    m_window.setWidth(width);
    emit changed();
}

void PosRegisterAppBarState::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(m_window.height(), height))
        return;
    m_window.setHeight(height);
    emit changed();
}

void PosRegisterAppBarState::setNotificationCount(int count)
{
    if (m_notificationCount == count)
        return;
    m_notificationCount = count;
    emit changed();
}

void PosRegisterAppBarState::setShowKitchen(bool show)
{
    if (m_showKitchen == show)
        return;
    m_showKitchen = show;
    emit changed();
}

void PosRegisterAppBarState::setKitchenDockOpen(bool open)
{
    if (m_kitchenDockOpen == open)
        return;
    m_kitchenDockOpen = open;
    emit changed();
}

void PosRegisterAppBarState::setKitchenActiveCount(int count)
{
    if (m_kitchenActiveCount == count)
        return;
    m_kitchenActiveCount = count;
    emit changed();
}

bool PosRegisterAppBarState::handheld() const
{
    return usePosHandheldLayout(m_window);
}

// No controller, no bootstrap and a blank name all end in "POS". Trimming serves the blank test
// only; the name itself is returned as it is.
QString PosRegisterAppBarState::title() const
{
    const QString name = m_controller && m_controller->bootstrap() ? m_controller->bootstrap()->restaurant.name
                                                                   : QString();
    return name.trimmed().isEmpty() ? QStringLiteral("POS") : name;
}

QString PosRegisterAppBarState::branchName() const
{
    return m_controller && m_controller->bootstrap() ? m_controller->bootstrap()->branch.name.trimmed() : QString();
}

QString PosRegisterAppBarState::titleTooltip() const
{
    QStringList parts;
    if (m_controller && m_controller->bootstrap()) {
        parts << m_controller->bootstrap()->restaurant.name.trimmed() << branchName();
    }
    if (m_controller)
        parts << m_controller->userName().trimmed();
    // A null QString equals an empty one, so this drops each part that was blank. Without it a
    // missing branch would leave two separators in a row.
    parts.removeAll(QString());
    return parts.isEmpty() ? QStringLiteral("POS") : parts.join(QStringLiteral(" · "));
}

bool PosRegisterAppBarState::showBrandMark() const
{
    // Only a handheld window narrower than 400 goes without the mark.
    return !handheld() || m_window.width() >= 400;
}

// Empty when there is no bootstrap, when the logo is missing or blank, or when its address does
// not resolve, so QML has one case to test for.
QString PosRegisterAppBarState::logoUrl() const
{
    if (!m_controller || !m_controller->bootstrap())
        return {};
    const std::optional<QString> &logo = m_controller->bootstrap()->restaurant.logoUrl;
    if (!logo || logo->trimmed().isEmpty())
        return {};
    return resolveMediaUrl(logo, m_controller->serverUrl()).value_or(QString());
}

bool PosRegisterAppBarState::showShiftControl() const
{
    return !handheld() && m_controller && m_controller->canOpenStaffAction(QStringLiteral("open_shift"));
}

QString PosRegisterAppBarState::badgeText(int count)
{
    if (count <= 0)
        return {};
    return count < 10 ? QString::number(count) : QStringLiteral("9+");
}

// The order of the appends is the order on the bar. The table entry is there in each case, even
// without a controller; a handheld gets at most the kitchen entry beside it. Menu and orders carry
// a label only on a wide window.
QVariantList PosRegisterAppBarState::controls() const
{
    QVariantList list;
    const bool hand = handheld();
    const bool isWide = wide();
    PosController *c = m_controller;
    if (m_showKitchen) {
        // Waiting orders win over the open dock: 3 active orders give red whether it is open or
        // not, 0 with the dock open gives the accent, 0 with it closed the theme's colour.
        const QString color = m_kitchenActiveCount >= 1 ? red : m_kitchenDockOpen ? accent : QString();
        list << control("kitchen", txt("kitchenDockToggle", "Kitchen orders"),
                        isWide ? txt("kitchenDockTitle", "Kitchen") : QString(),
                        m_kitchenDockOpen ? "soup_kitchen" : "soup_kitchen_outline", m_kitchenActiveCount, red, color);
    }
    if (!hand && c) {
        const PosAdminCapabilities caps = c->staffAdminCapabilities();
        // Access to the admin area alone is not enough; one of the three menu rights has to come
        // with it.
        if (caps.canAccessAdmin && (caps.canViewMenu || caps.canManageMenu || caps.canManageMenuItems))
            list << control("menu", txt("adminMenu", "Menu"), isWide ? txt("adminMenu", "Menu") : QString(), "menu_book");
    }
    {
        // The id decides whether a table is chosen, the name only what is written. A table named
        // "T4" gives "T4" as tooltip and label, one with a blank name gives the word for table in
        // both, and no table gives "Select table" over that same word. A handheld drops the label
        // and keeps the tooltip.
        const bool hasTable = c && c->tableId().has_value();
        const QString name = c && c->tableName() ? c->tableName()->trimmed() : QString();
        const QString tableWord = txt("shellTable", "Table");
        const QString tooltip = hasTable ? (name.isEmpty() ? tableWord : name) : txt("cartSelectTable", "Select table");
        const QString label = hand ? QString() : (hasTable && !name.isEmpty() ? name : tableWord);
        list << control("table", tooltip, label, "table_restaurant", 0, {}, hasTable ? accent : QString());
    }
    if (!hand && c) {
        // Until the bootstrap is there, delivery counts as allowed, and the right to view orders
        // decides alone.
        const bool delivery = !c->bootstrap() || c->bootstrap()->allowsPosDelivery();
        if (delivery && c->canViewStaffOrders()) {
            // One badge covers all the marketplaces: open counts of 4, 0 and 7 add up to 11 and
            // show as "9+".
            int open = 0;
            for (int n : c->marketplaceOpenCounts())
                open += n;
            list << control("delivery", txt("shellDeliveryOrders", "Delivery orders"), txt("shellDelivery", "Delivery"),
                            "delivery_dining", open, orange, orange);
        }
        if (c->canViewStaffOrders()) {
            list << control("orders", txt("shellOrders", "Orders"), isWide ? txt("shellOrders", "Orders") : QString(),
                            "receipt", c->todayOrderCount(), accent);
        }
    }
    if (!hand) {
        // From one notification on, both the icon and its colour change. The badge colour is
        // passed at 0 too, where the badge text is empty.
        const bool ringing = m_notificationCount >= 1;
        list << control("notifications", txt("waiterNavAlerts", "Notifications"), {},
                        ringing ? "notifications_active" : "notifications", m_notificationCount, amber,
                        ringing ? amber : QString());
        list << control("refresh", txt("shellRefreshMenu", "Refresh menu"), {}, "refresh");
    }
    return list;
}

int PosRegisterAppBarState::pendingOfflineSales() const
{
    return m_controller ? int(m_controller->pendingOrderCount()) : 0;
}

QString PosRegisterAppBarState::supportPhone() const
{
    return QStringLiteral("+91 80 4000 0000");
}

QString PosRegisterAppBarState::supportEmail() const
{
    return QStringLiteral("support@kovra.example");
}

void PosRegisterAppBarState::openHelpLink(const QString &kind) const
{
    // Stays empty for an unknown kind, and an empty QUrl is not valid, so nothing is opened then.
    QUrl url;
    if (kind == u"phone") {
        QString digits = supportPhone();
        // A tel: link takes no spaces; the leading plus stays.
        digits.remove(QLatin1Char(' '));
        url = QUrl(QStringLiteral("tel:") + digits);
    } else if (kind == u"mail") {
        url = QUrl(QStringLiteral("mailto:") + supportEmail());
    }
    // Without a handler nothing visible happens.
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

// Only announces the request and changes no state here. A key without a branch is ignored
// silently, so a new entry in controls() needs its own branch and signal.
void PosRegisterAppBarState::tap(const QString &key)
{
    if (key == u"kitchen")
        emit kitchenToggled();
    else if (key == u"menu")
        emit menuRequested();
    else if (key == u"table")
        emit tableRequested();
    else if (key == u"delivery")
        emit deliveryRequested();
    else if (key == u"orders")
        emit ordersRequested();
    else if (key == u"notifications")
        emit notificationsRequested();
    else if (key == u"refresh")
        emit refreshRequested();
}
