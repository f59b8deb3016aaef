/*
 * Turns an order's raw status-change entries into display-ready maps for a QML timeline. rows()
 * walks the entries once and sends the parts through helpers: statuses through the caller's label
 * rule, the channel through statusChangeChannelLabel(), the timestamp through formatDate(). Fixed
 * wording comes from t() at the moment of the call, so rows built earlier keep the text they were
 * built with. Nothing is stored here between calls.
 */
#include "widgets/status_change_timeline.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantMap>

#include "l10n/pos_translation_store.h"
#include "utils/json_utils.h"

namespace {

QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

} // namespace

QString statusChangeChannelLabel(const QString &channel)
{
    const QString key = channel.toLower();
    if (key == u"admin")
        return t("statusChangeChannelAdmin", "Admin");
    if (key == u"pos")
        return t("statusChangeChannelPos", "POS");
    if (key == u"kitchen")
        return t("statusChangeChannelKitchen", "Kitchen");
    if (key == u"kiosk")
        return t("statusChangeChannelKiosk", "Kiosk");
    if (key == u"storefront")
        return t("statusChangeChannelStorefront", "Online");
    if (key == u"marketplace")
        return t("statusChangeChannelMarketplace", "Marketplace");
    if (key == u"system")
        return t("statusChangeChannelSystem", "System");
    // The original spelling is used, not the lowered key, so "Drive_Thru" becomes "Drive Thru".
    QString label = channel;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    return label;
}

QString status_change_timeline::formatDate(const QJsonValue &value)
{
    if (json::isAbsent(value))
        return QStringLiteral("—");
    const QString text = json::textFormOr(value);
    // Text with a zone is converted below: "2024-05-01T09:05:00Z" shows as 11:05 on a machine at
    // UTC+2. Text without one is taken as local time already.
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return text;
    return QLocale().toString(at.toLocalTime(), QStringLiteral("MMM d · h:mm AP"));
}

QVariantList status_change_timeline::rows(const QList<QJsonObject> &entries, const LabelRule &label)
{
    QVariantList out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject &entry = entries.at(i);
        // The dash for a missing status still passes through label, so a label rule must accept
        // it.
        const auto statusText = [&entry](const char *key) {
            const QJsonValue value = entry.value(QLatin1String(key));
            return json::isAbsent(value) ? QStringLiteral("—") : json::textFormOr(value);
        };
        // Stands unless the user is an object with a nonblank name; trimming only tests the name,
        // which is inserted as sent.
        QString actor = t("statusChangedBySystem", "System");
        const QJsonValue user = entry.value(QStringLiteral("user"));
        if (user.isObject()) {
            const QString name = json::textFormOr(user.toObject().value(QStringLiteral("name")));
            if (!name.trimmed().isEmpty())
                actor = t("statusChangedBy", "By {name}", {{QStringLiteral("name"), name}});
        }
        out.append(QVariantMap{
            {QStringLiteral("from"), label(statusText("from_status"))},
            {QStringLiteral("to"), label(statusText("to_status"))},
            {QStringLiteral("note"), json::textFormOr(entry.value(QStringLiteral("note"))).trimmed()},
            {QStringLiteral("actor"), actor},
            {QStringLiteral("channel"), statusChangeChannelLabel(json::textFormOr(entry.value(QStringLiteral("channel"))))},
            {QStringLiteral("date"), formatDate(entry.value(QStringLiteral("created_at")))},
            {QStringLiteral("last"), i == entries.size() - 1},
        });
    }
    return out;
}
