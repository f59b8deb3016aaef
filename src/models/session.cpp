/*
 * Reads the staff session and the staff profile from JSON, writes the session back, and builds the
 * server's base addresses from it. The profile combines the user, the restaurants with their
 * branches, the current selection and a flat list of permission keys gathered from several
 * possible shapes. Its queries then work on that data alone: which restaurant and branch pairs are
 * open to the user, and whether a choice between them is needed.
 */
#include "models/session.h"

#include <QSet>

#include "utils/json_utils.h"

namespace {

// Trims first, so slashes before trailing blanks are found too: " host// " gives "host". This
// keeps the paths appended by the callers from starting with a double slash.
QString strippedServerUrl(const QString &serverUrl)
{
    QString base = serverUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// Flattens nested permission data into one list. Arrays hold the keys, and objects only group
// them: {"orders": ["view", "edit"]} gives "view" and "edit", not "orders". One collector can walk
// several sources in turn, and a key found in an earlier one is not added again.
class PermissionCollector
{
public:
    QStringList keys;

    void walk(const QJsonValue &source)
    {
        if (source.isArray()) {
            const QJsonArray list = source.toArray();
            for (const QJsonValue &element : list)
                take(element);
        } else if (source.isObject()) {
            // Values are walked again: a plain text directly inside an
            // object names a group, not a key.
            const QJsonObject object = source.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                walk(it.value());
        }
    }

private:
    // Holds the same texts as keys, for a quick duplicate test, while keys holds the order. Both
    // must be added to together.
    QSet<QString> seen;

    void take(const QJsonValue &element)
    {
        QJsonValue candidate;
        if (element.isString()) {
            candidate = element;
        } else if (element.isObject()) {
            const QJsonObject object = element.toObject();
            // The first of these names with a value decides, even if that value is not a text:
            // {"key": 5, "slug": "view"} is dropped and does not fall back to the slug.
            for (const char *name : {"key", "slug", "name"}) {
                const QJsonValue value = object.value(QLatin1String(name));
                if (!json::isAbsent(value)) {
                    candidate = value;
                    break;
                }
            }
        }
        if (!candidate.isString())
            return;
        const QString key = candidate.toString().trimmed();
        if (key.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        keys.append(key);
    }
};

// None means the object itself is missing; an object that is there always has its "id" parsed.
std::optional<qint64> idOfOptionalObject(const QJsonObject &json, const QString &key)
{
    const auto object = json::optionalObject(json, key);
    if (!object)
        return std::nullopt;
    return parseJsonInt(object->value(QStringLiteral("id")));
}

} // namespace

PosSession PosSession::fromJson(const QJsonObject &json)
{
    PosSession session;
    session.serverUrl = json::requireText(json, QStringLiteral("server_url"));
    session.token = json::requireText(json, QStringLiteral("token"));
    session.restaurantId = parseJsonInt(json.value(QStringLiteral("restaurant_id")));
    session.branchId = parseJsonInt(json.value(QStringLiteral("branch_id")));
    // parseJsonInt() gives a plain number, so absence has to be tested first to keep the id unset.
    const QJsonValue userId = json.value(QStringLiteral("user_id"));
    if (!json::isAbsent(userId))
        session.userId = parseJsonInt(userId);
    session.userName = json::optionalText(json, QStringLiteral("user_name"));
    session.userEmail = json::optionalText(json, QStringLiteral("user_email"));
    session.hasPosPin = parseJsonBool(json.value(QStringLiteral("has_pos_pin")));
    return session;
}

// The result carries the sign-in token as plain text, so it needs the same care as the token
// itself. Unset user fields are left out.
QJsonObject PosSession::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("server_url"), serverUrl);
    json.insert(QStringLiteral("token"), token);
    json.insert(QStringLiteral("restaurant_id"), restaurantId);
    json.insert(QStringLiteral("branch_id"), branchId);
    if (userId)
        json.insert(QStringLiteral("user_id"), *userId);
    if (userName)
        json.insert(QStringLiteral("user_name"), *userName);
    if (userEmail)
        json.insert(QStringLiteral("user_email"), *userEmail);
    json.insert(QStringLiteral("has_pos_pin"), hasPosPin);
    return json;
}

QString PosSession::v1BaseUrl() const
{
    return strippedServerUrl(serverUrl) + QStringLiteral("/api/v1");
}

QString PosSession::apiBaseUrl() const
{
    return v1BaseUrl() + QStringLiteral("/pos");
}

// Sits beside "/pos", not below it. The version part is spelled out here again, so a change in
// v1BaseUrl() does not carry over.
QString PosSession::authBaseUrl() const
{
    return strippedServerUrl(serverUrl) + QStringLiteral("/api/v1/auth");
}

// Each id is replaced on its own: changing only the restaurant keeps the old branch id, so pass
// both when the branch changes with it.
PosSession PosSession::copyWith(const Changes &changes) const
{
    PosSession copy = *this;
    if (changes.restaurantId)
        copy.restaurantId = *changes.restaurantId;
    if (changes.branchId)
        copy.branchId = *changes.branchId;
    if (changes.userId)
        copy.userId = changes.userId;
    if (changes.userName)
        copy.userName = changes.userName;
    if (changes.hasPosPin)
        copy.hasPosPin = *changes.hasPosPin;
    return copy;
}

StaffUserInfo StaffUserInfo::fromJson(const QJsonObject &json)
{
    StaffUserInfo user;
    user.id = parseJsonInt(json.value(QStringLiteral("id")));
    user.name = json::optionalText(json, QStringLiteral("name"), QString());
    user.email = json::optionalText(json, QStringLiteral("email"), QString());
    user.hasPosPin = parseJsonBool(json.value(QStringLiteral("has_pos_pin")));
    return user;
}

StaffBranchOption StaffBranchOption::fromJson(const QJsonObject &json)
{
    StaffBranchOption branch;
    branch.id = parseJsonInt(json.value(QStringLiteral("id")));
    branch.name = json::requireText(json, QStringLiteral("name"));
    branch.isDefault = parseJsonBool(json.value(QStringLiteral("is_default")));
    json::optionalText(json, QStringLiteral("slug")); // checked for its kind only
    return branch;
}

StaffRestaurantOption StaffRestaurantOption::fromJson(const QJsonObject &json)
{
    StaffRestaurantOption restaurant;
    restaurant.id = parseJsonInt(json.value(QStringLiteral("id")));
    restaurant.name = json::requireText(json, QStringLiteral("name"));
    restaurant.branches = json::objectList<StaffBranchOption>(json, QStringLiteral("branches"));
    json::optionalText(json, QStringLiteral("slug")); // checked for their kind only
    json::optionalText(json, QStringLiteral("role"));
    return restaurant;
}

// The sources are alternatives and are not merged. An empty "permissions" list counts as present,
// so it gives no keys even when the user or the roles carry some. Only the roles are added up, and
// a role that is not an object is skipped.
QStringList collectPermissionKeys(const QJsonObject &json)
{
    PermissionCollector collector;
    const QJsonValue direct = json.value(QStringLiteral("permissions"));
    const QJsonValue user = json.value(QStringLiteral("user"));
    const QJsonValue roles = json.value(QStringLiteral("roles"));
    QJsonValue userPermissions;
    if (user.isObject())
        userPermissions = user.toObject().value(QStringLiteral("permissions"));

    if (!json::isAbsent(direct)) {
        collector.walk(direct);
    } else if (!json::isAbsent(userPermissions)) {
        collector.walk(userPermissions);
    } else if (roles.isArray()) {
        const QJsonArray list = roles.toArray();
        for (const QJsonValue &role : list) {
            if (role.isObject())
                collector.walk(role.toObject().value(QStringLiteral("permissions")));
        }
    }
    return collector.keys;
}

StaffProfile StaffProfile::fromJson(const QJsonObject &json)
{
    StaffProfile profile;
    // A missing "user" keeps the default one, with id 0 and empty texts.
    if (const auto user = json::optionalObject(json, QStringLiteral("user")))
        profile.user = StaffUserInfo::fromJson(*user);
    profile.restaurants = json::objectList<StaffRestaurantOption>(json, QStringLiteral("restaurants"));
    profile.currentRestaurantId = idOfOptionalObject(json, QStringLiteral("current_restaurant"));
    profile.currentBranchId = idOfOptionalObject(json, QStringLiteral("current_branch"));
    profile.permissions = collectPermissionKeys(json);
    return profile;
}

// The pair has to belong together: with branch 10 under restaurant 1 and branch 20 under
// restaurant 2, asking for 1 and 20 gives false.
bool StaffProfile::canAccessLocation(qint64 restaurantId, qint64 branchId) const
{
    const auto restaurant = restaurantOption(restaurantId);
    if (!restaurant)
        return false;
    for (const StaffBranchOption &branch : restaurant->branches) {
        if (branch.id == branchId)
            return true;
    }
    return false;
}

// Two restaurants need a choice even with one branch each; a single restaurant needs it from two
// branches on. An empty list gives false, and the size test before first() keeps that call off an
// empty list.
bool StaffProfile::needsContextPicker() const
{
    return restaurants.size() > 1
        || (restaurants.size() == 1 && restaurants.first().branches.size() > 1);
}

// Returns a copy, so changing the result does not change the profile.
std::optional<StaffRestaurantOption> StaffProfile::restaurantOption(qint64 restaurantId) const
{
    for (const StaffRestaurantOption &restaurant : restaurants) {
        if (restaurant.id == restaurantId)
            return restaurant;
    }
    return std::nullopt;
}
