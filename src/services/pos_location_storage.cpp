/*
 * Stores the last location of a user on a server as two numbers in one preference text. Both
 * directions build the same key from a digest of the tidied address and the user id, so spellings
 * that differ in case, outer spaces or trailing slashes share one entry. The PIN storage builds
 * its keys from the same digest, so a change to it orphans those records too.
 */
#include "services/pos_location_storage.h"

#include <QCryptographicHash>
#include <QStringList>

#include "services/pos_preference_values.h"

namespace {

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<PosLocationPreference> PosLocationStorage::read(const QString &serverUrl, qint64 userId)
{
    const std::optional<QString> stored = pos_preferences::text(key(serverUrl, userId));
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const QStringList parts = stored->split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    const auto restaurantId = wholeNumber(parts.at(0));
    const auto branchId = wholeNumber(parts.at(1));
    if (!restaurantId || !branchId)
        return std::nullopt;
    return PosLocationPreference{*restaurantId, *branchId};
}

// The branch comes first in the arguments but second in the text: branch 7 of restaurant 3 is
// stored as "3:7".
void PosLocationStorage::write(qint64 branchId, qint64 restaurantId, const QString &serverUrl, qint64 userId)
{
    pos_preferences::write(key(serverUrl, userId),
                           QString::number(restaurantId) + u':' + QString::number(branchId));
}

QString PosLocationStorage::key(const QString &serverUrl, qint64 userId)
{
    return prefix + serverAddressDigest(serverUrl) + u'_' + QString::number(userId);
}

QString PosLocationStorage::serverAddressDigest(const QString &serverUrl)
{
    QString normalised = serverUrl.trimmed().toLower();
    while (normalised.endsWith(u'/'))
        normalised.chop(1);
    const QByteArray digest = QCryptographicHash::hash(normalised.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}
