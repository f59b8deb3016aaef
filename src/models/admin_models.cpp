/*
 * Builds the back-office records for orders, menu and tables from JSON objects, and derives a few
 * labels and changed copies from them. Parsing runs top down: a payload's fromJson reads its
 * lists, whose elements are read by the fromJson of their own type. Two manners of reading are
 * mixed: the number helpers at the top throw JsonFormatError on a wrong kind, while id lists and
 * order tokens take what can be read and leave out the rest. Nothing here catches those errors, so
 * callers must be ready for them.
 */
#include "models/admin_models.h"

#include <limits>

#include "utils/json_number_forms.h"
#include "utils/json_utils.h"

namespace {

// Absent and wrong are kept apart: a missing value gives the fallback, but a text such as "12.50"
// throws even though it looks numeric.
double strictNumber(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    if (!value.isDouble())
        throw JsonFormatError(QStringLiteral("Expected a number for \"%1\"").arg(key));
    return value.toDouble();
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return std::nullopt;
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    // toInteger hands back the sentinel for a number with no exact whole form, so 2.5 ends in the
    // throw along with texts and booleans. The lowest qint64 is refused too, as it cannot be told
    // from a failure.
    const qint64 whole = value.isDouble() ? value.toInteger(sentinel) : sentinel;
    // The value alone does not show how it was written, so the object is asked as well: 12.0 would
    // otherwise pass as 12.
    if (whole == sentinel || json::writtenWithFraction(object, key))
        throw JsonFormatError(QStringLiteral("Expected an integer for \"%1\"").arg(key));
    return whole;
}

qint64 strictInteger(const QJsonObject &object, const QString &key, qint64 fallback)
{
    return optionalInteger(object, key).value_or(fallback);
}

// Used for the record ids: absence throws here, where strictInteger would put in a fallback.
qint64 requiredInteger(const QJsonObject &object, const QString &key)
{
    const auto value = optionalInteger(object, key);
    if (!value)
        throw JsonFormatError(QStringLiteral("Missing integer \"%1\"").arg(key));
    return *value;
}

double requiredNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // An absent value is no double, so it throws like a wrong kind does; strictNumber would use
    // its fallback.
    if (!value.isDouble())
        throw JsonFormatError(QStringLiteral("Expected a number for \"%1\"").arg(key));
    return value.toDouble();
}

// Keys the server sends that the records do not keep, checked for their kind.
void checkIntegers(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    // The result is dropped because the call is made for its throw; an absent key passes.
    for (const char *key : keys)
        optionalInteger(object, QString::fromLatin1(key));
}

// The name inside a nested table object goes first; table_name is used when there is no such
// object or its name gives nothing.
std::optional<QString> tableNameOf(const QJsonObject &json)
{
    const QJsonValue table = json.value(QStringLiteral("table"));
    if (table.isObject()) {
        if (const auto name = json::trimmedTextForm(table.toObject().value(QStringLiteral("name"))))
            return name;
    }
    if (const auto name = json::textForm(json.value(QStringLiteral("table_name"))))
        return name->trimmed();
    return std::nullopt;
}

} // namespace

AdminOrderSummary AdminOrderSummary::fromJson(const QJsonObject &json)
{
    AdminOrderSummary row;
    // Read with 0 as the fallback, unlike the required ids of the menu and table records. It has
    // to come before the order number, whose substitute is built from it: id 42 without a number
    // gives "#42".
    row.id = parseJsonInt(json.value(QStringLiteral("id")), 0);
    row.orderNumber = json::textForm(json.value(QStringLiteral("order_number")))
                          .value_or(QStringLiteral("#") + QString::number(row.id));
    row.status = json::optionalText(json, QStringLiteral("status"), QStringLiteral("pending"));
    row.paymentStatus =
        json::optionalText(json, QStringLiteral("payment_status"), QStringLiteral("pending"));
    row.paymentMethod = json::optionalText(json, QStringLiteral("payment_method"));
    row.type = json::optionalText(json, QStringLiteral("type"));
    row.source = json::optionalText(json, QStringLiteral("source"));
    row.posChannel = json::optionalText(json, QStringLiteral("pos_channel"));
    row.total = strictNumber(json, QStringLiteral("total"), 0.0);
    // 12.0 is no token: it reads as none, as the fraction 12.5 does.
    const QJsonValue token = json.value(QStringLiteral("token"));
    if (!json::writtenWithFraction(json, QStringLiteral("token")))
        row.token = json::wholeNumber(token);
    // At most one of token and tokenText is set: a text that gives no whole number, such as " A7
    // ", is kept trimmed as "A7".
    if (!row.token && token.isString() && !token.toString().trimmed().isEmpty())
        row.tokenText = token.toString().trimmed();
    row.customerName = json::optionalText(json, QStringLiteral("customer_name"));
    row.tableName = tableNameOf(json);
    if (const auto created = json::optionalText(json, QStringLiteral("created_at"))) {
        const QDateTime at = QDateTime::fromString(*created, Qt::ISODateWithMs);
        // A date that does not parse leaves createdAt unset instead of failing the row.
        if (at.isValid())
            row.createdAt = at;
    }
    row.paymentHint = json::optionalText(json, QStringLiteral("payment_hint"));
    return row;
}

// Builds a row from loose values instead of JSON, with the same "pending" and "#" substitutes as
// fromJson. Payment method, channel, creation time and payment hint are not among the arguments
// and keep the record's defaults.
AdminOrderSummary AdminOrderSummary::placeholder(std::optional<QString> customerName, const QString &id,
                                                 std::optional<QString> orderNumber,
                                                 std::optional<QString> paymentStatus, std::optional<QString> source,
                                                 std::optional<QString> status, std::optional<QString> tableName,
                                                 std::optional<QString> token, std::optional<double> total,
                                                 std::optional<QString> type)
{
    AdminOrderSummary row;
    // toLongLong gives 0 for a text that is no number, while the order number below still shows
    // the id as it was passed: "A5" gives the id 0 and "#A5".
    row.id = id.trimmed().toLongLong();
    const QString number = orderNumber.value_or(QString()).trimmed();
    row.orderNumber = number.isEmpty() ? QStringLiteral("#") + id : number;
    row.status = status.value_or(QStringLiteral("pending"));
    row.paymentStatus = paymentStatus.value_or(QStringLiteral("pending"));
    row.source = std::move(source);
    row.type = std::move(type);
    row.total = total.value_or(0.0);
    bool ok = false;
    // ok tells a real 0 from a failure: "0" becomes the token 0, "B12" becomes tokenText, and an
    // absent or blank token sets neither.
    const qint64 parsed = token.value_or(QString()).trimmed().toLongLong(&ok);
    if (ok)
        row.token = parsed;
    else if (const QString text = token.value_or(QString()).trimmed(); !text.isEmpty())
        row.tokenText = text;
    row.customerName = std::move(customerName);
    row.tableName = std::move(tableName);
    return row;
}

AdminOrdersPage AdminOrdersPage::fromJson(const QJsonObject &json)
{
    AdminOrdersPage page;
    page.data = json::objectListSkipping<AdminOrderSummary>(json::optionalListOrEmpty(json, QStringLiteral("data")));
    // Without meta the paging fields keep the record's defaults. With it, missing fields read as
    // page 1 of 1 and a total of 0, and a wrong kind throws.
    if (const auto meta = json::optionalObject(json, QStringLiteral("meta"))) {
        page.currentPage = strictInteger(*meta, QStringLiteral("current_page"), 1);
        page.lastPage = strictInteger(*meta, QStringLiteral("last_page"), 1);
        page.total = strictInteger(*meta, QStringLiteral("total"), 0);
    }
    return page;
}

// Reads ids leniently, keeping their order and duplicates; anything but an array gives an empty
// list. Fractions are cut off and unreadable entries skipped, so [3, "7", null, "x", 2.9] gives 3,
// 7, 2.
QList<qint64> admin_json::intList(const QJsonValue &value)
{
    QList<qint64> out;
    if (!value.isArray())
        return out;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &entry : list) {
        if (entry.isDouble()) {
            out.append(static_cast<qint64>(entry.toDouble()));
        } else if (!entry.isNull()) {
            bool ok = false;
            const qint64 parsed = json::textFormOr(entry).trimmed().toLongLong(&ok);
            if (ok)
                out.append(parsed);
        }
    }
    return out;
}

AdminMenuModifierOption AdminMenuModifierOption::fromJson(const QJsonObject &json)
{
    AdminMenuModifierOption option;
    // Not required, unlike the id of a group: an option without one is accepted, and toJson then
    // leaves the key out.
    option.id = optionalInteger(json, QStringLiteral("id"));
    option.name = json::optionalText(json, QStringLiteral("name"), QString());
    option.priceAdjustment = strictNumber(json, QStringLiteral("price_adjustment"), 0.0);
    option.sortOrder = strictInteger(json, QStringLiteral("sort_order"), 0);
    option.isAvailable = json::optionalFlag(json, QStringLiteral("is_available"), true);
    return option;
}

QJsonObject AdminMenuModifierOption::toJson() const
{
    // Callers that care about the order write it through an ordered body.
    QJsonObject out;
    if (id)
        out.insert(QStringLiteral("id"), *id);
    out.insert(QStringLiteral("name"), name);
    out.insert(QStringLiteral("price_adjustment"), priceAdjustment);
    out.insert(QStringLiteral("sort_order"), sortOrder);
    out.insert(QStringLiteral("is_available"), isAvailable);
    return out;
}

AdminMenuModifier AdminMenuModifier::fromJson(const QJsonObject &json)
{
    AdminMenuModifier group;
    group.id = requiredInteger(json, QStringLiteral("id"));
    group.name = json::requireText(json, QStringLiteral("name"));
    group.isRequired = json::optionalFlag(json, QStringLiteral("is_required"), false);
    // min_selections falls back to 0, whereas an absent max_selections stays unset, which keeps it
    // distinct from a maximum of 0.
    group.minSelections = strictInteger(json, QStringLiteral("min_selections"), 0);
    group.maxSelections = optionalInteger(json, QStringLiteral("max_selections"));
    group.options = admin_json::objectList<AdminMenuModifierOption>(json.value(QStringLiteral("options")));
    checkIntegers(json, {"sort_order"});
    return group;
}

// A single option gives "Required · 1 option"; other counts take the plural, as in "Optional · 0
// options".
QString AdminMenuModifier::summaryLabel() const
{
    const qsizetype count = options.size();
    return (isRequired ? QStringLiteral("Required") : QStringLiteral("Optional")) + QStringLiteral(" · ")
           + QString::number(count) + (count == 1 ? QStringLiteral(" option") : QStringLiteral(" options"));
}

AdminMenuItem AdminMenuItem::fromJson(const QJsonObject &json)
{
    AdminMenuItem item;
    item.id = requiredInteger(json, QStringLiteral("id"));
    item.name = json::requireText(json, QStringLiteral("name"));
    item.description = json::optionalText(json, QStringLiteral("description"));
    item.price = requiredNumber(json, QStringLiteral("price"));
    item.isAvailable = json::optionalFlag(json, QStringLiteral("is_available"), true);
    item.imageUrl = json::optionalText(json, QStringLiteral("image_url"));
    item.itemType = json::optionalText(json, QStringLiteral("item_type"));
    item.timeSlotIds = admin_json::intList(json.value(QStringLiteral("time_slot_ids")));
    // Embedded groups are always read, so a broken one fails the item.
    const QList<AdminMenuModifier> embedded =
        admin_json::objectList<AdminMenuModifier>(json.value(QStringLiteral("modifiers")));
    item.modifierIds = admin_json::intList(json.value(QStringLiteral("modifier_ids")));
    // The ids listed on their own win; only when they yield none are those of the embedded groups
    // taken, in their order. An empty modifier_ids with embedded groups 4 and 9 gives 4, 9.
    if (item.modifierIds.isEmpty()) {
        for (const AdminMenuModifier &group : embedded)
            item.modifierIds.append(group.id);
    }
    for (const QJsonValue &value : json.value(QStringLiteral("variants")).toArray()) {
        const QJsonObject variant = value.toObject();
        // A variant becomes a size only if its price can be read; the others are skipped without
        // failing the item. A name that is no string becomes empty.
        if (const std::optional<double> price = parseJsonDoubleOrNull(variant.value(QStringLiteral("price"))))
            item.sizes.append({variant.value(QStringLiteral("name")).toString().trimmed(), *price,
                               parseJsonBool(variant.value(QStringLiteral("is_available")), true)});
    }
    return item;
}

AdminMenuItem AdminMenuItem::withAvailability(bool available) const
{
    AdminMenuItem copy = *this;
    copy.isAvailable = available;
    return copy;
}

AdminMenuCategory AdminMenuCategory::fromJson(const QJsonObject &json)
{
    AdminMenuCategory category;
    category.id = requiredInteger(json, QStringLiteral("id"));
    category.name = json::requireText(json, QStringLiteral("name"));
    category.description = json::optionalText(json, QStringLiteral("description"));
    category.isActive = json::optionalFlag(json, QStringLiteral("is_active"), true);
    category.items = admin_json::objectList<AdminMenuItem>(json.value(QStringLiteral("items")));
    category.imageUrl = json::optionalText(json, QStringLiteral("image_url"));
    category.timeSlotIds = admin_json::intList(json.value(QStringLiteral("time_slot_ids")));
    return category;
}

// An argument that is not given keeps the present value. An empty list is a given one: it clears
// the items, where nullopt leaves them.
AdminMenuCategory AdminMenuCategory::copyWith(std::optional<bool> active,
                                              std::optional<QList<AdminMenuItem>> newItems) const
{
    AdminMenuCategory copy = *this;
    if (active)
        copy.isActive = *active;
    if (newItems)
        copy.items = std::move(*newItems);
    return copy;
}

AdminMenuTimeSlot AdminMenuTimeSlot::fromJson(const QJsonObject &json)
{
    AdminMenuTimeSlot slot;
    slot.id = requiredInteger(json, QStringLiteral("id"));
    slot.name = json::requireText(json, QStringLiteral("name"));
    // Without times the window spans the day, "00:00" to "23:59". Both stay texts: nothing here
    // compares them or checks that the start comes first.
    slot.startTime = json::optionalText(json, QStringLiteral("start_time"), QStringLiteral("00:00"));
    slot.endTime = json::optionalText(json, QStringLiteral("end_time"), QStringLiteral("23:59"));
    slot.daysOfWeek = admin_json::intList(json.value(QStringLiteral("days_of_week")));
    // The absent cases differ: a slot is active unless stated otherwise, but live only when
    // stated.
    slot.isActive = json::optionalFlag(json, QStringLiteral("is_active"), true);
    slot.isLive = json::optionalFlag(json, QStringLiteral("is_live"), false);
    checkIntegers(json, {"sort_order"});
    return slot;
}

QString AdminMenuTimeSlot::windowLabel() const
{
    return startTime + QStringLiteral(" – ") + endTime;
}

AdminMenuPayload AdminMenuPayload::fromJson(const QJsonObject &json)
{
    AdminMenuPayload menu;
    menu.categories = admin_json::objectList<AdminMenuCategory>(json.value(QStringLiteral("categories")));
    menu.timeSlots = admin_json::objectList<AdminMenuTimeSlot>(json.value(QStringLiteral("time_slots")));
    // Items keep only the ids of their groups, so this list is where the payload holds the groups
    // themselves, with names, limits and options.
    menu.modifiers = admin_json::objectList<AdminMenuModifier>(json.value(QStringLiteral("modifiers")));
    return menu;
}

AdminPaymentCheckResult AdminPaymentCheckResult::fromJson(const QJsonObject &json)
{
    AdminPaymentCheckResult result;
    result.failed = json::optionalFlag(json, QStringLiteral("failed"), false);
    result.timedOut = json::optionalFlag(json, QStringLiteral("timed_out"), false);
    result.message = json::optionalText(json, QStringLiteral("message"), QString());
    // These four values are read and dropped, so the calls can matter only by throwing; the
    // outcome is kept in failed, timedOut and message.
    json::optionalFlag(json, QStringLiteral("paid"), false);
    json::optionalFlag(json, QStringLiteral("checked_with_gateway"), false);
    json::optionalText(json, QStringLiteral("payment_status"));
    json::optionalText(json, QStringLiteral("failure_message"));
    const QJsonValue order = json.value(QStringLiteral("order"));
    // Kept as the raw JSON object, not turned into an order row; a value of another kind leaves it
    // unset.
    if (order.isObject())
        result.order = order.toObject();
    return result;
}

AdminTable AdminTable::fromJson(const QJsonObject &json)
{
    AdminTable table;
    table.id = requiredInteger(json, QStringLiteral("id"));
    // An absent area stays unset instead of becoming 0, and the same goes for the capacity below.
    table.tableAreaId = optionalInteger(json, QStringLiteral("table_area_id"));
    table.name = json::requireText(json, QStringLiteral("name"));
    table.status = json::optionalText(json, QStringLiteral("status"), QStringLiteral("available"));
    table.capacity = optionalInteger(json, QStringLiteral("capacity"));
    checkIntegers(json, {"sort_order", "pos_x", "pos_y", "width", "height"});
    json::optionalText(json, QStringLiteral("shape"));
    return table;
}

AdminTableArea AdminTableArea::fromJson(const QJsonObject &json)
{
    AdminTableArea area;
    area.id = requiredInteger(json, QStringLiteral("id"));
    area.name = json::requireText(json, QStringLiteral("name"));
    area.tables = admin_json::objectList<AdminTable>(json.value(QStringLiteral("tables")));
    checkIntegers(json, {"sort_order"});
    return area;
}

AdminTablesPayload AdminTablesPayload::fromJson(const QJsonObject &json)
{
    AdminTablesPayload payload;
    // The three lists are read independently: a table that occurs in more than one gives separate
    // copies, and nothing is compared or merged.
    payload.tableAreas = admin_json::objectList<AdminTableArea>(json.value(QStringLiteral("table_areas")));
    payload.tablesWithoutArea = admin_json::objectList<AdminTable>(json.value(QStringLiteral("tables_without_area")));
    payload.tables = admin_json::objectList<AdminTable>(json.value(QStringLiteral("tables")));
    return payload;
}
