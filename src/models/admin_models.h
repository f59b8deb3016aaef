#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One order row of the back-office order list.
struct AdminOrderSummary
{
    qint64 id = 0;
    QString orderNumber;
    QString status = QStringLiteral("pending");
    QString paymentStatus = QStringLiteral("pending");
    std::optional<QString> paymentMethod;
    std::optional<QString> type;
    std::optional<QString> source;
    double total = 0.0;
    std::optional<qint64> token;
    std::optional<QString> customerName;
    std::optional<QString> tableName;
    std::optional<QDateTime> createdAt;
    std::optional<QString> paymentHint;

    // Throws JsonFormatError when a text field or "total" has the wrong JSON kind.
    static AdminOrderSummary fromJson(const QJsonObject &json);
    // A summary from loose texts, for an order map fromJson refuses: a blank
    // number becomes "#" + id, statuses default to "pending", the token is
    // read as an integer, the total defaults to 0. Never throws.
    static AdminOrderSummary placeholder(std::optional<QString> customerName, const QString &id,
                                         std::optional<QString> orderNumber, std::optional<QString> paymentStatus,
                                         std::optional<QString> source, std::optional<QString> status,
                                         std::optional<QString> tableName, std::optional<QString> token,
                                         std::optional<double> total, std::optional<QString> type);
};

// One page of back-office orders.
struct AdminOrdersPage
{
    QList<AdminOrderSummary> data;
    qint64 currentPage = 1;
    qint64 lastPage = 1;
    qint64 total = 0; // matching orders over all pages

    // "data" (non-objects skipped) and "meta"; a missing "meta" gives page 1 of 1, total 0.
    static AdminOrdersPage fromJson(const QJsonObject &json);
};

// The back-office menu as the server sends it; the editor reads the entries.
struct AdminMenuPayload
{
    QList<QJsonObject> categories;
    QList<QJsonObject> timeSlots;
    QList<QJsonObject> modifiers;
    QJsonObject raw;

    static AdminMenuPayload fromJson(const QJsonObject &json);
};

// The reply of an order's payment check, kept whole for the order detail.
struct AdminPaymentCheckResult
{
    QJsonObject raw;

    static AdminPaymentCheckResult fromJson(const QJsonObject &json);
};

// The tables screen data: areas with their tables, tables without an area, all tables.
struct AdminTablesPayload
{
    QList<QJsonObject> tableAreas;
    QList<QJsonObject> tablesWithoutArea;
    QList<QJsonObject> tables;
    QJsonObject raw;

    static AdminTablesPayload fromJson(const QJsonObject &json);
};

// A file held in memory: a photo or menu file to upload, or a generated image.
struct PosMemoryFile
{
    QByteArray bytes;
    QString fileName; // empty: none
    QString mimeType; // empty: none declared
};
