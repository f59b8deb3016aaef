/*
 * Decides from the branch's settings whether the register prints customer receipts and counter
 * receipts. A resolver installed at start supplies the current policy, and resolve and
 * resolveKnown call it for each question, so nothing is cached here. The policy itself is worked
 * out in fromSettings, where certain print modes switch both receipts off before the typed
 * settings and the raw settings map are consulted. The installed resolver is the only shared state
 * and is read and replaced under a mutex.
 */
#include "services/printing/pos_channel_print_policy.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QStringList>

#include "models/bootstrap.h"
#include "utils/json_utils.h"

namespace {

// Guards installedResolver, which may be replaced while another thread is asking for the policy.
QMutex resolverMutex;
PosChannelPrintPolicy::Resolver installedResolver;

// Exactly false: a missing or non-flag value is no refusal.
bool isFalse(const QJsonValue &value)
{
    return !json::notFalse(value);
}

bool listHasPos(const QJsonArray &list)
{
    // Entries are compared without case or outer spaces, so " POS " matches. An empty list has no
    // match, which the callers treat as the register not being listed.
    for (const QJsonValue &entry : list) {
        const QString text = entry.isString() ? entry.toString() : entry.toVariant().toString();
        if (text.trimmed().toLower() == u"pos")
            return true;
    }
    return false;
}

QJsonValue firstPresent(const QJsonObject &map, const char *key, const char *otherKey)
{
    // The first spelling wins whenever it is present, even if its value has an unusable type; the
    // second is read only when the first is absent.
    const QJsonValue value = map.value(QLatin1String(key));
    if (!json::isAbsent(value))
        return value;
    return map.value(QLatin1String(otherKey));
}

// The typed setting must allow the channel first, and after that the map can only refuse. Missing
// keys refuse nothing, but a channel list that is present must name "pos":
// customer_receipt_channels of ["online"] gives false.
bool customerEnabled(const PosReceiptSettings &settings, const QJsonObject &map)
{
    if (!settings.enabledForChannel(QStringLiteral("pos")))
        return false;
    if (map.isEmpty())
        return true;
    for (const char *key : {"customer_receipt_enabled", "enable_customer_receipt", "customer_receipt",
                            "show_customer_receipt", "print_customer_receipt", "auto_print_customer_receipt",
                            "pos_customer_receipt"}) {
        if (isFalse(map.value(QLatin1String(key))))
            return false;
    }
    // The same key may hold a plain flag, handled by the loop above, or an object with one flag
    // per channel, handled here.
    const QJsonValue receipt = map.value(QStringLiteral("customer_receipt"));
    if (receipt.isObject() && isFalse(receipt.toObject().value(QStringLiteral("pos"))))
        return false;
    const QJsonValue channels = firstPresent(map, "customer_receipt_channels", "customerReceiptChannels");
    if (channels.isArray() && !listHasPos(channels.toArray()))
        return false;
    const QJsonValue where = firstPresent(map, "where_to_print", "whereToPrint");
    if (!where.isObject())
        return true;
    // where_to_print can be arranged in two ways: by channel, with a flag per receipt, or by
    // receipt, with a list of channels. Either one can refuse.
    const QJsonValue pos = where.toObject().value(QStringLiteral("pos"));
    if (pos.isObject() && isFalse(pos.toObject().value(QStringLiteral("customer_receipt"))))
        return false;
    const QJsonValue list = where.toObject().value(QStringLiteral("customer_receipt"));
    return !list.isArray() || listHasPos(list.toArray());
}

// The mirror image of customerEnabled: the answer is no until one source says yes. A token setting
// that already allows the channel ends the search, so the map cannot switch it off again. Flags
// must be exactly true.
bool counterEnabled(const PosReceiptSettings &settings, const QJsonObject &map)
{
    if (settings.token.enabledForChannel(QStringLiteral("pos")))
        return true;
    if (map.isEmpty())
        return false;
    for (const char *key : {"counter_receipt_enabled", "enable_counter_receipt", "counter_receipt",
                            "print_counter_receipt", "auto_print_counter_receipt", "pos_counter_receipt"}) {
        if (json::exactlyTrue(map.value(QLatin1String(key))))
            return true;
    }
    const QJsonValue receipt = map.value(QStringLiteral("counter_receipt"));
    if (receipt.isObject() && json::exactlyTrue(receipt.toObject().value(QStringLiteral("pos"))))
        return true;
    const QJsonValue channels = firstPresent(map, "counter_receipt_channels", "counterReceiptChannels");
    if (channels.isArray() && listHasPos(channels.toArray()))
        return true;
    const QJsonValue where = firstPresent(map, "where_to_print", "whereToPrint");
    if (!where.isObject())
        return false;
    const QJsonValue pos = where.toObject().value(QStringLiteral("pos"));
    if (pos.isObject() && json::exactlyTrue(pos.toObject().value(QStringLiteral("counter_receipt"))))
        return true;
    const QJsonValue list = where.toObject().value(QStringLiteral("counter_receipt"));
    // Unlike the customer receipt, a missing list here means no.
    return list.isArray() && listHasPos(list.toArray());
}

} // namespace

PosChannelPrintPolicy PosChannelPrintPolicy::resolve()
{
    return resolveKnown().value_or(off());
}

std::optional<PosChannelPrintPolicy> PosChannelPrintPolicy::resolveKnown()
{
    Resolver resolver;
    {
        // The resolver is copied under the lock and called after it is released, so a slow
        // resolver blocks no one and one that calls setResolver cannot deadlock.
        QMutexLocker lock(&resolverMutex);
        resolver = installedResolver;
    }
    if (!resolver)
        return std::nullopt;
    try {
        return resolver();
    } catch (...) {
        // An exception counts as settings not known yet, and resolve then turns that into off.
        return std::nullopt;
    }
}

void PosChannelPrintPolicy::setResolver(Resolver resolver)
{
    QMutexLocker lock(&resolverMutex);
    installedResolver = std::move(resolver);
}

PosChannelPrintPolicy PosChannelPrintPolicy::fromBootstrap(const PosBootstrap *bootstrap)
{
    if (!bootstrap)
        return off();
    return fromSettings(bootstrap->posReceiptPrintMode, bootstrap->receiptSettingsJson, bootstrap->receiptSettings);
}

PosChannelPrintPolicy PosChannelPrintPolicy::fromSettings(const std::optional<QString> &printMode,
                                                          const std::optional<QJsonObject> &settingsMap,
                                                          const PosReceiptSettings &settings)
{
    const QJsonObject map = settingsMap.value_or(QJsonObject());
    QString mode;
    // A mode that is given wins even when it is empty; the map is read only when there is none.
    if (printMode)
        mode = *printMode;
    else
        mode = map.value(QStringLiteral("pos_receipt_print_mode")).toVariant().toString();
    mode = mode.trimmed().toLower();
    // These modes end the decision for both receipts, whatever the other settings say. Any other
    // text, including an empty one, goes on to the detailed checks.
    static const QStringList offModes{QStringLiteral("none"), QStringLiteral("off"),
                                      QStringLiteral("disabled"), QStringLiteral("kot"),
                                      QStringLiteral("kot_only"), QStringLiteral("kitchen_only")};
    if (offModes.contains(mode))
        return off();
    return PosChannelPrintPolicy{customerEnabled(settings, map), counterEnabled(settings, map)};
}
