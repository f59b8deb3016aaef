#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The signed-in staff session; kept in the secure store between runs.
struct PosSession
{
    QString serverUrl;
    QString token;
    qint64 restaurantId = 0;
    qint64 branchId = 0;
    std::optional<qint64> userId;
    std::optional<QString> userName;
    std::optional<QString> userEmail;
    bool hasPosPin = false;

    // Values to replace in copyWith, e.g. copyWith({.branchId = 4}); an unset
    // member keeps the current value. The initialisers keep -Wextra quiet there.
    struct Changes
    {
        std::optional<qint64> restaurantId = std::nullopt;
        std::optional<qint64> branchId = std::nullopt;
        std::optional<qint64> userId = std::nullopt;
        std::optional<QString> userName = std::nullopt;
        std::optional<bool> hasPosPin = std::nullopt;
    };

    static PosSession fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // Server address, trimmed and without trailing slashes, + "/api/v1".
    QString v1BaseUrl() const;
    // v1BaseUrl() + "/pos".
    QString apiBaseUrl() const;
    QString authBaseUrl() const;

    // Server address, token and e-mail are always kept; nothing can be cleared.
    PosSession copyWith(const Changes &changes) const;

    bool operator==(const PosSession &) const = default;
};

struct StaffUserInfo
{
    qint64 id = 0;
    QString name;
    QString email;
    bool hasPosPin = false;

    static StaffUserInfo fromJson(const QJsonObject &json);
};

struct StaffBranchOption
{
    qint64 id = 0;
    QString name;
    bool isDefault = false;

    static StaffBranchOption fromJson(const QJsonObject &json);
};

struct StaffRestaurantOption
{
    qint64 id = 0;
    QString name;
    QList<StaffBranchOption> branches;

    static StaffRestaurantOption fromJson(const QJsonObject &json);
};

// Permission keys of a sign-in reply or a bootstrap: from "permissions", else
// "user"."permissions", else the "permissions" of every role; trimmed, without
// duplicates, in first-seen order.
QStringList collectPermissionKeys(const QJsonObject &json);

struct StaffProfile
{
    StaffUserInfo user;
    QList<StaffRestaurantOption> restaurants;
    std::optional<qint64> currentRestaurantId;
    std::optional<qint64> currentBranchId;
    QStringList permissions;

    static StaffProfile fromJson(const QJsonObject &json);

    // The first restaurant with the id decides.
    bool canAccessLocation(qint64 restaurantId, qint64 branchId) const;
    bool needsContextPicker() const;
    std::optional<StaffRestaurantOption> restaurantOption(qint64 restaurantId) const;
};
