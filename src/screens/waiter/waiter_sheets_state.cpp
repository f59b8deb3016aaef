/*
 * Turns the facts handed to three waiter dialogs into texts, colours and choices ready for QML.
 * The table actions sheet works out its label, hint, chips and buttons from its properties on each
 * read, and splits one list of choices into a main action and the rest. The open-table dialog
 * keeps a bounded guest count, and the KOT confirmation chooses between token and order number. No
 * table action is carried out here: a choice only carries the action's name.
 */
#include "screens/waiter/waiter_sheets_state.h"

#include <QJsonObject>

#include "l10n/app_localizations.h"
#include "screens/cart/pos_haptics.h"
#include "screens/waiter/waiter_floor_rules.h"
#include "theme/pos_theme.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

// The theme is asked at call time, so a map fits only the theme of that moment. fromRgba keeps the
// alpha of the style's colours, which QColor's plain QRgb constructor would ignore.
QVariantMap styleMap(WaiterTableStatus status)
{
    const WaiterTableStatusStyle s = waiterTableStatusStyle(status, PosTheme::isDark());
    return {{k("accent"), QColor::fromRgba(s.accent)},
            {k("background"), QColor::fromRgba(s.background)},
            {k("foreground"), QColor::fromRgba(s.foreground)},
            {k("border"), QColor::fromRgba(s.border)}};
}

} // namespace

WaiterTableActionsState::WaiterTableActionsState(QObject *parent) : QObject(parent)
{
    // The colours depend on the theme as well as on the properties, so a theme change has to count
    // as a change or the sheet keeps the old palette.
    connect(PosTheme::instance(), &PosTheme::changed, this, &WaiterTableActionsState::changed);
}

QString WaiterTableActionsState::statusLabel() const
{
    return waiterTableStatusLabel(waiterTableStatusFromKey(m_status));
}

QVariantMap WaiterTableActionsState::colors() const
{
    return styleMap(waiterTableStatusFromKey(m_status));
}

QString WaiterTableActionsState::statusHint() const
{
    // Held is the word only while nothing of the ticket reached the kitchen;
    // after a round, the status says more (a bill requested above all) and
    // the unsent lines show among the facts.
    const WaiterTableStatus status = waiterTableStatusFromKey(m_status);
    if (hasTicket() && !m_unsentLabel.isEmpty() && m_nothingSent && status != WaiterTableStatus::billing)
        return AppLocalizations::instance()->waiterHeldTitle();
    return waiter::tableStatusHint(status, hasTicket());
}

QVariantList WaiterTableActionsState::metaChips() const
{
    std::optional<QJsonObject> order;
    if (hasTicket())
        order = QJsonObject::fromVariantMap(m_order.toMap());
    // Null or unset means the capacity is unknown and stays nullopt, where a bare toLongLong would
    // claim 0 seats.
    std::optional<qint64> capacity;
    if (m_capacity.isValid() && !m_capacity.isNull())
        capacity = m_capacity.toLongLong();
    QVariantList chips =
        waiter::tableMetaChips(order, capacity, m_currency, m_clock ? m_clock() : QDateTime::currentDateTime());
    // What the tile says of lines not sent, the sheet says too.
    if (!m_unsentLabel.isEmpty())
        chips << QVariantMap{{k("icon"), k("pause")}, {k("text"), m_unsentLabel}};
    return chips;
}

QVariantList WaiterTableActionsState::choices() const
{
    const WaiterTableStatus status = waiterTableStatusFromKey(m_status);
    const QColor accent = QColor::fromRgba(waiterTableStatusStyle(status, PosTheme::isDark()).accent);
    QVariantList out;
    for (const waiter::TableActionChoice &choice : waiter::actionsForStatus(status, hasTicket(), m_nothingSent))
        out << QVariantMap{{k("action"), waiter::tableActionName(choice.action)},
                           {k("icon"), choice.icon},
                           {k("label"), choice.label},
                           {k("hint"), choice.hint},
                           {k("primary"), choice.primary},
                           {k("accent"), waiter::primaryActionAccent(choice.action, accent)}};
    return out;
}

// When no choice is flagged primary the first one stands in, and with no choices the map is empty.
QVariantMap WaiterTableActionsState::primary() const
{
    const QVariantList all = choices();
    for (const QVariant &choice : all)
        if (choice.toMap().value(k("primary")).toBool())
            return choice.toMap();
    return all.isEmpty() ? QVariantMap() : all.first().toMap();
}

// Removal is by value: primary() builds its own list from the same state, so its map equals one
// entry here. Of choices 1 (primary), 2 and 3 this leaves 2 and 3.
QVariantList WaiterTableActionsState::more() const
{
    QVariantList out = choices();
    const QVariantMap first = primary();
    out.removeOne(first);
    return out;
}

void WaiterOpenTableState::setGuests(int guests)
{
    // Comes before the comparison, so a tap at the limit still ticks: at 20, a request for 21 is
    // bounded to 20 and emits nothing.
    PosHaptics::selectionTick();
    const int next = qBound(1, guests, maxGuests);
    if (next == m_guests)
        return;
    m_guests = next;
    emit changed();
}

QVariantList WaiterOpenTableState::quickPicks() const
{
    QVariantList out;
    for (int n : {1, 2, 3, 4, 6, 8})
        if (n <= maxGuests)
            out << n;
    return out;
}

QVariantMap WaiterOpenTableState::availableColors() const
{
    return styleMap(WaiterTableStatus::available);
}

QString WaiterKotSentState::headline() const
{
    const QString token = m_token.trimmed();
    return token.isEmpty() ? m_orderNumber : AppLocalizations::instance()->ordersTokenLabel(token);
}

// Empty without a token, as headline() then already shows the order number. Token 12, table T4 and
// order 88 give "T4 · 88"; a blank table leaves "88".
QString WaiterKotSentState::detail() const
{
    if (m_token.trimmed().isEmpty())
        return {};
    QStringList parts;
    if (!m_tableLabel.trimmed().isEmpty())
        parts << m_tableLabel.trimmed();
    parts << m_orderNumber;
    return parts.join(k(" · "));
}
