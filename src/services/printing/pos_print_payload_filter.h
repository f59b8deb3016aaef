#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "services/printing/pos_channel_print_policy.h"

enum class PosPrintDocumentKind { kot, token, receipt, unknown };

// "PosPrintDocumentKind." and the kind's name, as logged.
QString posPrintDocumentKindName(PosPrintDocumentKind kind);

// Keeps only the slips of a server print payload that the branch's policy
// allows. A returned payload is always a new object.
class PosPrintPayloadFilter
{
public:
    static std::optional<QJsonObject> forReceipt(const QJsonObject &payload, const PosChannelPrintPolicy &policy);
    static std::optional<QJsonObject> forKot(const QJsonObject &payload, const PosChannelPrintPolicy &policy);

    static PosPrintDocumentKind inferKind(const QJsonObject &payload, const QJsonArray &commands,
                                          bool usePayloadType = true);
    static PosPrintDocumentKind kindFromLabel(const QString &label);

private:
    struct Allowed
    {
        bool kot = false;
        bool receipt = false;
        bool token = false;
    };
    static std::optional<QJsonObject> filter(const QJsonObject &payload, PosPrintDocumentKind defaultKind,
                                             Allowed allowed);
};
