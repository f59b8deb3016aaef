/*
 * Turns the staff alert inbox into cards for QML and passes the user's actions back to the
 * register controller. A change of controller, theme, language or clock leads to refresh(), which
 * splits the alerts by day, builds a card for each, brings the two row models in line and then
 * emits changed(). The actions leave the cards alone: they call the controller, and its own change
 * signal brings the new inbox back through refresh(). Without a controller the preview alerts take
 * the inbox's place.
 */
#include "widgets/staff_notifications_panel.h"

#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/cart/pos_haptics.h"
#include "screens/payment/sheet_await.h"
#include "theme/pos_theme.h"
#include "utils/marketplace_platform_ui.h"
#include "utils/staff_age_text.h"
#include "widgets/pos_overlay_presenter.h"

// Compares each alert with the start of now's local day. With now at 00:10 on the 5th, an alert
// from 23:59 on the 4th is earlier and one from exactly 00:00 is today. An alert without a valid
// time also lands in today, so it is never dropped.
StaffNotificationGroups StaffNotificationGroups::split(const QList<WaiterAlert> &inbox, const QDateTime &now)
{
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0));
    StaffNotificationGroups groups;
    for (const WaiterAlert &alert : inbox) {
        if (alert.at.isValid() && alert.at.toLocalTime() < midnight)
            groups.earlier.append(alert);
        else
            groups.today.append(alert);
    }
    return groups;
}

QString StaffNotificationRows::idOf(const QVariant &card)
{
    return card.toMap().value(QStringLiteral("id")).toString();
}

// Searches from the given row on, so setCards() skips the rows it has already put in place; -1
// means the id is not there.
int StaffNotificationRows::rowOf(const QString &id, int from) const
{
    for (int i = from; i < m_cards.size(); ++i) {
        if (idOf(m_cards.at(i)) == id)
            return i;
    }
    return -1;
}

// Edits the rows step by step until they equal the new cards, instead of resetting the model,
// which would rebuild every delegate. From A B C to C D A: B is removed, C moves to row 0, D is
// inserted at row 1, and A already stands at row 2. After pass i, rows 0 to i are final. Ids must
// be unique, since rows are matched by id alone.
void StaffNotificationRows::setCards(const QVariantList &cards)
{
    QSet<QString> wanted;
    for (const QVariant &card : cards)
        wanted.insert(idOf(card));
    // Runs backwards so that a removal does not shift the rows still to be checked.
    for (int i = int(m_cards.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(idOf(m_cards.at(i)))) {
            beginRemoveRows(QModelIndex(), i, i);
            m_cards.removeAt(i);
            endRemoveRows();
        }
    }
    for (int i = 0; i < cards.size(); ++i) {
        const int at = rowOf(idOf(cards.at(i)), i);
        if (at < 0) {
            beginInsertRows(QModelIndex(), i, i);
            m_cards.insert(i, cards.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            // The search began at i, so the source row is always below the target; for such an
            // upward move Qt takes the final row as the destination, with no +1.
            beginMoveRows(QModelIndex(), at, at, QModelIndex(), i);
            m_cards.move(at, i);
            endMoveRows();
        }
        // The whole card is compared, so a new age text or read mark updates its row while
        // unchanged cards send no signal.
        if (m_cards.at(i) != cards.at(i)) {
            m_cards[i] = cards.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
}

int StaffNotificationRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant StaffNotificationRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size() || role != Qt::UserRole + 1)
        return {};
    return m_cards.at(index.row());
}

QHash<int, QByteArray> StaffNotificationRows::roleNames() const
{
    return {{Qt::UserRole + 1, "alert"}};
}

StaffNotificationsPanelState::StaffNotificationsPanelState(QObject *parent)
    : QObject(parent)
{
    // The cards store finished colours, picked for the dark or light theme, so a theme change has
    // to rebuild them.
    connect(PosTheme::instance(), &PosTheme::changed, this, &StaffNotificationsPanelState::refresh);
    connect(AppLocalizations::instance(), &AppLocalizations::revisionChanged, this,
            &StaffNotificationsPanelState::refresh);
}

QObject *StaffNotificationsPanelState::controllerObject() const
{
    return m_controller.data();
}

// An object that is not a PosController casts to null and counts as no controller. The old
// connection is cut before the switch, otherwise the previous controller would go on triggering
// refreshes.
void StaffNotificationsPanelState::setControllerObject(QObject *controller)
{
    auto *c = qobject_cast<PosController *>(controller);
    if (m_controller == c)
        return;
    disconnect(m_connection);
    m_controller = c;
    if (c)
        m_connection = connect(c, &PosController::changed, this, &StaffNotificationsPanelState::refresh);
    refresh();
}

QString StaffNotificationsPanelState::emptySubtitle() const
{
    return m_emptySubtitle.isEmpty() ? AppLocalizations::instance()->waiterAlertsEmptySubtitle() : m_emptySubtitle;
}

void StaffNotificationsPanelState::setEmptySubtitle(const QString &subtitle)
{
    if (m_emptySubtitle == subtitle)
        return;
    m_emptySubtitle = subtitle;
    emit changed();
}

void StaffNotificationsPanelState::setClock(std::function<QDateTime()> now)
{
    m_clock = std::move(now);
    refresh();
}

QDateTime StaffNotificationsPanelState::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString StaffNotificationsPanelState::statusText() const
{
    AppLocalizations *l10n = AppLocalizations::instance();
    return m_unread >= 1 ? l10n->waiterNotificationsUnread(m_unread) : l10n->waiterNotificationsAllCaughtUp();
}

// Marketplace alerts take their source's brand colour, looked up trimmed and in lower case, or a
// fixed red when the source is missing or blank. The return after the switch covers values outside
// the enum.
QColor StaffNotificationsPanelState::typeColor(const WaiterAlert &alert, bool dark)
{
    switch (alert.type) {
    case WaiterAlertType::kitchenReady:
        return QColor::fromRgba(0xFF059669);
    case WaiterAlertType::billRequested:
        return QColor::fromRgba(0xFFD97706);
    case WaiterAlertType::newOrder:
        return QColor::fromRgba(0xFF2563EB);
    case WaiterAlertType::marketplaceOrder: {
        const QString source = alert.source.value_or(QString()).trimmed().toLower();
        return QColor::fromRgba(source.isEmpty() ? 0xFFE23744 : marketplaceBrandColor(source, dark));
    }
    }
    return QColor::fromRgba(0xFF2563EB);
}

QString StaffNotificationsPanelState::typeIcon(WaiterAlertType type)
{
    switch (type) {
    case WaiterAlertType::kitchenReady:
        return QStringLiteral("restaurant");
    case WaiterAlertType::billRequested:
        return QStringLiteral("receipt_long");
    case WaiterAlertType::newOrder:
        return QStringLiteral("notifications_active");
    case WaiterAlertType::marketplaceOrder:
        return QStringLiteral("local_shipping");
    }
    return QStringLiteral("notifications_active");
}

QVariantMap StaffNotificationsPanelState::cardOf(const WaiterAlert &alert, const QDateTime &now, bool dark)
{
    return {
        {QStringLiteral("id"), alert.id},
        {QStringLiteral("title"), alert.title},
        {QStringLiteral("body"), alert.body},
        {QStringLiteral("timeText"), staffAgeText(alert.at, now, StaffAgeForm::daysThenDate)},
        {QStringLiteral("isRead"), alert.isRead},
        {QStringLiteral("color"), typeColor(alert, dark)},
        {QStringLiteral("icon"), typeIcon(alert.type)},
        {QStringLiteral("priority"), alert.type == WaiterAlertType::marketplaceOrder},
        {QStringLiteral("tableName"), alert.tableName.value_or(QString()).trimmed()},
    };
}

// Rebuilds everything derived from the inbox. The clock is read once, so the day split and the age
// texts agree even when midnight passes during the run.
void StaffNotificationsPanelState::refresh()
{
    m_today.clear();
    m_earlier.clear();
    m_unread = 0;
    // The controller pointer turns null when the controller is destroyed, so a later refresh falls
    // back to the preview list.
    const QList<WaiterAlert> &inbox = m_controller ? m_controller->waiterAlerts() : m_preview;
    const QDateTime at = now();
    const bool dark = PosTheme::isDark();
    const StaffNotificationGroups groups = StaffNotificationGroups::split(inbox, at);
    for (const WaiterAlert &alert : groups.today)
        m_today.append(cardOf(alert, at, dark));
    for (const WaiterAlert &alert : groups.earlier)
        m_earlier.append(cardOf(alert, at, dark));
    // The models are brought up to date before changed() goes out, so bindings that read both see
    // the same inbox.
    m_todayModel.setCards(m_today);
    m_earlierModel.setCards(m_earlier);
    m_unread = m_controller ? m_controller->waiterUnreadAlertCount()
                            : int(std::count_if(inbox.cbegin(), inbox.cend(),
                                                [](const WaiterAlert &alert) { return !alert.isRead; }));
    emit changed();
}

// The controller is dropped first because refresh() prefers it to the preview. The refresh at the
// end is still needed: the setter returns early when no controller was set, and otherwise
// refreshed with the previous preview.
void StaffNotificationsPanelState::showPreview(const QVariantList &alerts)
{
    setControllerObject(nullptr);
    m_preview.clear();
    for (const QVariant &alert : alerts)
        m_preview.append(WaiterAlert::fromJson(QJsonObject::fromVariantMap(alert.toMap())));
    refresh();
}

void StaffNotificationsPanelState::markAllRead()
{
    PosHaptics::selectionTick();
    if (m_controller)
        m_controller->markAllWaiterAlertsRead();
}

PosConfirmRequest StaffNotificationsPanelState::clearConfirmation()
{
    AppLocalizations *l10n = AppLocalizations::instance();
    PosConfirmRequest request;
    request.title = PosTranslationStore::text(QStringLiteral("waiterNotificationsClearTitle"),
                                              QStringLiteral("Clear all notifications?"));
    request.message = PosTranslationStore::text(QStringLiteral("waiterNotificationsClearBody"),
                                                QStringLiteral("Every alert in this inbox will be deleted."));
    request.confirmLabel = l10n->commonClear();
    request.icon = QStringLiteral("delete");
    request.destructive = true;
    return request;
}

// Does nothing without a controller or with no cards, so no question appears over an empty inbox.
void StaffNotificationsPanelState::clear()
{
    if (!m_controller || empty())
        return;
    PosHaptics::selectionTick();
    QPointer<PosController> controller = m_controller;
    // The answer may come after the panel is gone, so the callback holds a guarded pointer to the
    // controller and not this; if the controller has been destroyed, a yes has no effect.
    const auto answered = [controller](bool yes) {
        if (yes && controller)
            controller->clearWaiterAlerts();
    };
    if (m_confirm)
        m_confirm(clearConfirmation(), answered);
    else
        showPosConfirmDialog(clearConfirmation(), answered);
}

void StaffNotificationsPanelState::dismiss(const QString &alertId)
{
    if (m_controller)
        m_controller->dismissWaiterAlert(alertId);
}

// Whatever result the overlay closes with is ignored; closed is called if it was given.
void StaffNotificationsPanelState::open(const QString &emptySubtitle, std::function<void()> closed)
{
    showPosOverlay(QUrl(QStringLiteral("qrc:/widgets/StaffNotificationsPanel.qml")),
                   {{QStringLiteral("emptySubtitle"), emptySubtitle}}, 440,
                   [closed = std::move(closed)](const std::optional<QVariant> &) {
                       if (closed)
                           closed();
                   },
                   false);
}

// Completes when the panel closes. The subtitle is taken by value and copied into the callback, so
// it does not depend on the caller's string staying alive. The true passed on only marks the
// closing and is discarded here.
QCoro::Task<void> StaffNotificationsPanelState::openAsync(QString emptySubtitle)
{
    std::function<void(std::function<void(bool)>)> start = [emptySubtitle](std::function<void(bool)> deliver) {
        open(emptySubtitle, [deliver] { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}
