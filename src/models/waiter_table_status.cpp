/*
 * Maps loosely written status values to table and order-line enums, and table statuses to colours,
 * keys and translated labels. Parsing ignores case and surrounding blanks and settles on available
 * or sent for unknown words. Keys are read back through the same parser that handles incoming
 * statuses, so both must know the same words. Colours, keys and labels come from separate
 * switches, so a new table status needs a case in each.
 */
#include "models/waiter_table_status.h"

#include "l10n/app_localizations.h"
#include "utils/json_utils.h"

// The flag outranks the text: "occupied" with billRequested set gives billing.
WaiterTableStatus parseWaiterTableStatus(const QJsonValue &status, bool billRequested)
{
    if (billRequested)
        return WaiterTableStatus::billing;
    const QString text = json::textFormOr(status, QStringLiteral("available")).trimmed().toLower();
    if (text == u"billing")
        return WaiterTableStatus::billing;
    if (text == u"occupied")
        return WaiterTableStatus::occupied;
    if (text == u"reserved")
        return WaiterTableStatus::reserved;
    if (text == u"cleaning")
        return WaiterTableStatus::cleaning;
    return WaiterTableStatus::available;
}

WaiterTableStatusStyle waiterTableStatusStyle(WaiterTableStatus status, bool dark)
{
    using S = WaiterTableStatusStyle;
    switch (status) {
    case WaiterTableStatus::available:
        return dark ? S{0xFF34D399, 0xFF0B281F, 0xFFECFDF5, 0xFF059669}
                    : S{0xFF10B981, 0xFFECFDF5, 0xFF047857, 0xFFA7F3D0};
    case WaiterTableStatus::occupied:
        return dark ? S{0xFFF87171, 0xFF2A1012, 0xFFFFF1F2, 0xFFEF4444}
                    : S{0xFFEF4444, 0xFFFEF2F2, 0xFFB91C1C, 0xFFFECACA};
    case WaiterTableStatus::billing:
    // Shares its colours with billing, so colour alone does not tell the two apart; the label
    // does.
    case WaiterTableStatus::reserved:
        return dark ? S{0xFFFBBF24, 0xFF271A08, 0xFFFFFBEB, 0xFFF59E0B}
                    : S{0xFFF59E0B, 0xFFFFFBEB, 0xFFB45309, 0xFFFDE68A};
    case WaiterTableStatus::cleaning:
        return dark ? S{0xFF94A3B8, 0xFF151B28, 0xFFF1F5F9, 0xFF475569}
                    : S{0xFF94A3B8, 0xFFF1F5F9, 0xFF475569, 0xFFCBD5E1};
    }
    return {};
}

WaiterLinePipeline mapOrderStatusToPipeline(const QJsonValue &status)
{
    // Read for every line on every rebuild: compared in place, without a lower-cased copy.
    const QString text = status.isString() ? status.toString() : json::textFormOr(status);
    // A view into text, which must therefore stay a named local that outlives it.
    const QStringView word = QStringView(text).trimmed();
    const auto is = [word](const char16_t *name) { return word.compare(QStringView(name), Qt::CaseInsensitive) == 0; };
    if (is(u"preparing"))
        return WaiterLinePipeline::preparing;
    if (is(u"ready"))
        return WaiterLinePipeline::ready;
    // Three words fall together as served, so the original word cannot be recovered from the
    // result.
    if (is(u"delivered") || is(u"served") || is(u"completed"))
        return WaiterLinePipeline::served;
    // Empty and unknown words count as sent, the same as a line nobody has started on.
    return WaiterLinePipeline::sent;
}

QString waiterTableStatusKey(WaiterTableStatus status)
{
    switch (status) {
    case WaiterTableStatus::available: return QStringLiteral("available");
    case WaiterTableStatus::occupied: return QStringLiteral("occupied");
    case WaiterTableStatus::billing: return QStringLiteral("billing");
    case WaiterTableStatus::reserved: return QStringLiteral("reserved");
    case WaiterTableStatus::cleaning: return QStringLiteral("cleaning");
    }
    // Matches the parser's own fallback, so even a value outside the enumerators yields a key that
    // reads back.
    return QStringLiteral("available");
}

WaiterTableStatus waiterTableStatusFromKey(const QString &key)
{
    // No bill flag is passed, so billing comes only from the key itself. An empty or unknown key
    // gives available.
    return parseWaiterTableStatus(QJsonValue(key));
}

QString waiterTableStatusLabel(WaiterTableStatus status)
{
    // Looked up on each call and not kept here. Store or compare the key, not this translated
    // text.
    AppLocalizations *l = AppLocalizations::instance();
    switch (status) {
    case WaiterTableStatus::available: return l->waiterStatusAvailable();
    case WaiterTableStatus::occupied: return l->waiterStatusOccupied();
    case WaiterTableStatus::billing: return l->waiterStatusBilling();
    case WaiterTableStatus::reserved: return l->waiterStatusReserved();
    case WaiterTableStatus::cleaning: return l->waiterStatusCleaning();
    }
    return QString();
}
