/*
 * Turns a table's map, together with the caller's selected, bill-requested and highlighted ids,
 * into the texts, colours and flags one tile draws, and derives the grid's columns and card size
 * from a width. Ids from all these sources go through tableId before they are compared. tile and
 * statusOf take the same steps from id to status, so both arrive at the same key for a table. No
 * state is kept between calls: a change in the inputs, theme or language shows once the caller
 * asks again.
 */
#include "screens/cart/pos_table_grid_rules.h"

#include "l10n/app_localizations.h"
#include "theme/pos_theme.h"
#include "utils/json_utils.h"

#include <QJsonValue>

#include <cmath>

namespace {

// fromRgba keeps the top byte as alpha, where the QColor constructor for a QRgb would ignore it.
// Values passed here must therefore carry their alpha, as 0xFFD97706 does; without the FF the
// colour would be fully transparent.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

bool containsId(const QVariantList &ids, std::optional<qint64> id)
{
    // Two empty optionals compare equal, so without this return a table lacking a readable id
    // would match any list entry that is unreadable too.
    if (!id)
        return false;
    for (const QVariant &v : ids) {
        // Entries get the same conversion as the table's own id, so the comparison is between
        // whole numbers and not between variants of different types.
        const std::optional<qint64> other = PosTableGridRules::tableId(QJsonValue::fromVariant(v));
        if (other == id)
            return true;
    }
    return false;
}

} // namespace

std::optional<qint64> PosTableGridRules::tableId(const QJsonValue &id)
{
    return json::wholeNumber(id);
}

PosTableGridRules::Layout PosTableGridRules::layoutFor(double width)
{
    // These values hold below 420; the branches below are tested from the widest down and change
    // just what differs. The gap is 9 from 600 up to 900 and 10 elsewhere.
    double maxCard = 176;
    double gap = 10;
    double ratio = 0.98;
    if (width >= 1200) {
        maxCard = 172;
        ratio = 0.96;
    } else if (width >= 900) {
        maxCard = 168;
        ratio = 0.96;
    } else if (width >= 600) {
        maxCard = 164;
        gap = 9;
        ratio = 0.94;
    } else if (width >= 420) {
        maxCard = 168;
        ratio = 0.96;
    }
    Layout l;
    l.gap = gap;
    // Rounding up adds a column rather than stretching the cards. For width 400: 400 / (176 + 10)
    // = 2.15 gives 3 columns, and (400 - 2 * 10) / 3 makes each card 126.7 wide. A width of 0
    // still gives one column, so the division below has a divisor.
    l.columns = qMax(1, int(std::ceil(width / (maxCard + gap))));
    l.cardWidth = qMax(0.0, (width - gap * (l.columns - 1)) / l.columns);
    // The ratio is width over height, so a value below 1 makes the card slightly taller than wide:
    // 126.7 / 0.98 is about 129.3.
    l.cardHeight = l.cardWidth / ratio;
    return l;
}

// Works out the facts first (status, selected, live ticket, missing order), then the texts, then
// the colours. noOrder overrides the status colours in the border, dot and pill, while the
// background stays that of the status.
QVariantMap PosTableGridRules::tile(const QVariantMap &table, const QVariant &selectedTableId,
                                    const QVariantList &billRequestedIds, const QVariantList &highlightedIds,
                                    bool warnOccupiedWithoutOrder, const QVariant &floorInfo, const QVariant &hint,
                                    bool dark)
{
    const QJsonObject map = QJsonObject::fromVariantMap(table);
    const std::optional<qint64> id = tableId(map.value(QStringLiteral("id")));
    const std::optional<QString> nameText = json::textForm(map.value(QStringLiteral("name")));
    const WaiterTableStatus status =
        parseWaiterTableStatus(map.value(QStringLiteral("status")), containsId(billRequestedIds, id));
    // An invalid or null variant means no table is selected, and is sorted out before the
    // conversion.
    const std::optional<qint64> selectedId =
        selectedTableId.isValid() && !selectedTableId.isNull() ? tableId(QJsonValue::fromVariant(selectedTableId))
                                                               : std::nullopt;
    // Both ids must be present, since comparing the optionals directly would mark a table without
    // an id as selected whenever nothing is selected.
    const bool selected = id && selectedId && *id == *selectedId;
    const bool highlighted = containsId(highlightedIds, id);
    const QVariantMap info = floorInfo.toMap();
    // Trimmed, so an amount of blanks does not count as a live ticket below.
    const QString amount = info.value(QStringLiteral("amountLabel")).toString().trimmed();
    const QString seated = info.value(QStringLiteral("seatedLabel")).toString();
    // Lines taken for the table that have not gone to the kitchen yet.
    const QString unsent = info.value(QStringLiteral("unsentLabel")).toString();
    // Capacity alone does not make a ticket: {capacity: 4} leaves this false, while any amount,
    // seated or unsent text makes it true.
    const bool liveTicket = !info.isEmpty() && (!amount.isEmpty() || !seated.isEmpty() || !unsent.isEmpty());
    // Because a live ticket rules this out, noOrder implies that the amount, seated and unsent
    // texts are empty.
    const bool noOrder = warnOccupiedWithoutOrder && status == WaiterTableStatus::occupied && !highlighted && !liveTicket;
    const WaiterTableStatusStyle style = waiterTableStatusStyle(status, dark);
    const QColor amber = dark ? argb(0xFFFBBF24) : argb(0xFFD97706);
    // Amber as text: the light one reads on white only at 3:1, on its own tint less.
    const QColor amberInk = dark ? amber : argb(0xFF92400E);

    QString mark;
    // One mark at most, the first that applies: a selected table with a live ticket shows the
    // receipt, and its selection is still seen by the border.
    if (highlighted || liveTicket)
        mark = QStringLiteral("receipt");
    else if (noOrder)
        mark = QStringLiteral("pending");
    else if (selected)
        mark = QStringLiteral("check");

    QStringList meta;
    // A phone's narrow card drops the word: the seat icon before it says it.
    QStringList metaShort;
    // A key that is present but null counts as no capacity; a capacity of 0 is a value and is
    // shown.
    const bool hasCapacity = info.contains(QStringLiteral("capacity")) && !info.value(QStringLiteral("capacity")).isNull();
    if (hasCapacity) {
        const QString count = QString::number(info.value(QStringLiteral("capacity")).toLongLong());
        meta << AppLocalizations::instance()->waiterTableSeatsCount(count);
        metaShort << count;
    }
    if (!noOrder && !seated.isEmpty()) {
        meta << seated;
        metaShort << seated;
    }

    QString footer;
    // First match wins: unsent lines, then the call to start an order, then the caller's hint,
    // then the plain status label.
    if (!unsent.isEmpty())
        footer = unsent;
    else if (noOrder)
        footer = AppLocalizations::instance()->waiterTableActionStartOrder();
    else if (hint.isValid() && !hint.isNull() && !hint.toString().isEmpty())
        footer = hint.toString();
    else
        footer = waiterTableStatusLabel(status);

    const QColor ink = dark ? QColor(Qt::white) : argb(style.foreground);
    QColor pillFill = noOrder ? amber : (dark ? QColor(Qt::white) : argb(style.accent));
    pillFill.setAlphaF(noOrder ? (dark ? 0.22 : 0.16) : (dark ? 0.10 : 0.14));
    // A selected tile gets an invalid colour here, paired with useAccentBorder below, so the view
    // must take the border colour from elsewhere when that flag is set.
    QColor border = selected ? QColor() : (noOrder ? argb(0xFFFCD34D) : argb(style.border));
    if (!selected && !noOrder && dark)
        border.setAlphaF(0.75);

    // A table without a readable id carries an invalid id variant, and one without a name gets the
    // general word for a table. The keys are read by name from the view, so renaming one here
    // means renaming it there.
    return {{QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
            {QStringLiteral("name"), nameText.value_or(AppLocalizations::instance()->cartTable())},
            {QStringLiteral("status"), waiterTableStatusKey(status)},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("highlighted"), highlighted},
            {QStringLiteral("noOrder"), noOrder},
            {QStringLiteral("mark"), mark},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("meta"), meta.join(QStringLiteral(" · "))},
            {QStringLiteral("metaShort"), metaShort.join(QStringLiteral(" · "))},
            {QStringLiteral("metaIcon"), hasCapacity ? QStringLiteral("person") : QStringLiteral("schedule")},
            {QStringLiteral("footer"), footer},
            {QStringLiteral("dot"), noOrder ? amber : argb(style.accent)},
            {QStringLiteral("background"), argb(style.background)},
            {QStringLiteral("ink"), ink},
            {QStringLiteral("metaInk"), dark ? QColor::fromRgbF(1, 1, 1, 0.82) : argb(style.foreground)},
            {QStringLiteral("border"), border},
            {QStringLiteral("borderWidth"), selected || noOrder ? 2.0 : (dark ? 1.0 : 1.25)},
            {QStringLiteral("useAccentBorder"), selected},
            {QStringLiteral("pillFill"), pillFill},
            // Read against the pill's tint as it lies on the tile.
            {QStringLiteral("pillInk"),
             posReadableOn(noOrder ? amberInk : ink,
                           posBlend(argb(style.background), QColor(pillFill.rgb()), pillFill.alphaF()))},
            {QStringLiteral("amber"), amber},
            {QStringLiteral("amberInk"), amberInk}};
}

// Layout is a plain struct whose fields QML cannot read, hence the map.
QVariantMap PosTableGridRules::layout(qreal width) const
{
    const Layout l = layoutFor(width);
    return {{QStringLiteral("columns"), l.columns},
            {QStringLiteral("gap"), l.gap},
            {QStringLiteral("cardWidth"), l.cardWidth},
            {QStringLiteral("cardHeight"), l.cardHeight}};
}

QString PosTableGridRules::statusOf(const QVariantMap &table, const QVariantList &billRequestedIds) const
{
    const std::optional<qint64> id = tableId(QJsonValue::fromVariant(table.value(QStringLiteral("id"))));
    return waiterTableStatusKey(parseWaiterTableStatus(QJsonValue::fromVariant(table.value(QStringLiteral("status"))),
                                                       containsId(billRequestedIds, id)));
}

QVariantList PosTableGridRules::legend(bool dark) const
{
    QVariantList out;
    // This order is the order of the legend's entries.
    for (WaiterTableStatus s : {WaiterTableStatus::available, WaiterTableStatus::occupied, WaiterTableStatus::billing,
                                WaiterTableStatus::cleaning})
        out << QVariantMap{{QStringLiteral("key"), waiterTableStatusKey(s)},
                           {QStringLiteral("label"), waiterTableStatusLabel(s)},
                           {QStringLiteral("accent"), argb(waiterTableStatusStyle(s, dark).accent)}};
    return out;
}
