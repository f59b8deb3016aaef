#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

struct PosBootstrap;
struct PosReceiptSettings;

// Whether the register prints customer receipts and counter (token) receipts
// for its own orders. Recomputed from the current bootstrap on every print.
struct PosChannelPrintPolicy
{
    bool customerReceipts = false;
    bool counterReceipts = false;

    using Resolver = std::function<std::optional<PosChannelPrintPolicy>()>;

    static PosChannelPrintPolicy off() { return {}; }
    bool printsNothing() const { return !customerReceipts && !counterReceipts; }

    // The installed resolver's policy; off without a resolver or an answer.
    static PosChannelPrintPolicy resolve();
    // The same, nothing while the branch's settings are not known yet.
    static std::optional<PosChannelPrintPolicy> resolveKnown();
    // The root installs it once at start; an empty function removes it.
    static void setResolver(Resolver resolver);

    // None gives off.
    static PosChannelPrintPolicy fromBootstrap(const PosBootstrap *bootstrap);
    // An absent mode is read from the map's "pos_receipt_print_mode"; the
    // map vetoes customer receipts and can switch counter receipts on.
    static PosChannelPrintPolicy fromSettings(const std::optional<QString> &printMode,
                                              const std::optional<QJsonObject> &settingsMap,
                                              const PosReceiptSettings &settings);

    bool operator==(const PosChannelPrintPolicy &other) const = default;
};
