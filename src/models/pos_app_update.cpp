/*
 * Turns a server's update notice into a status that fits the installed app. A reply's top-level
 * keys and its "app_update" block are merged first; the reader then lays the Windows entries over
 * that, picks each field from a list of alternative keys, and finally compares versions. The
 * outcome rests on that comparison, and the server's own status only settles whether a newer
 * version is required or optional. Version comparison is shared by the status and by the test
 * whether the package moves the device forward.
 */
#include "models/pos_app_update.h"

#include <QRegularExpression>
#include <limits>

#include "config/pos_app_info.h"
#include "utils/json_utils.h"

namespace {

const QString kWindows = QStringLiteral("windows");

// Trimmed text form of the first key whose value is present and not blank.
QString fieldText(const QJsonObject &manifest, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (const auto text = json::trimmedTextForm(manifest.value(QLatin1String(key))))
            return *text;
    }
    return QString();
}

// Turns the empty text that stands for "no usable key" into none, so callers never hold a set but
// empty value.
std::optional<QString> optionalField(const QJsonObject &manifest,
                                     std::initializer_list<const char *> keys)
{
    const QString text = fieldText(manifest, keys);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> wholeNumber(const QString &text)
{
    return parseJsonIntOrNull(QJsonValue(text));
}

// Tries the key in two spellings. "SHA-256" matches once reduced to letters and digits, "sha256";
// "sha256_checksum" reduces to "sha256checksum", which isn't listed, and matches only through its
// lower-case form.
bool isChecksumKey(const QString &key)
{
    static const QStringList names = {
        QStringLiteral("sha256"),          QStringLiteral("sha_256"),
        QStringLiteral("checksum_sha256"), QStringLiteral("sha256_checksum"),
        QStringLiteral("checksumsha256"),  QStringLiteral("filesha256"),
        QStringLiteral("file_hash"),       QStringLiteral("filehash"),
        QStringLiteral("checksum"),
    };
    const QString lower = key.toLower();
    QString compact;
    compact.reserve(lower.size());
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            compact.append(c);
    }
    return names.contains(compact) || names.contains(lower);
}

// Searches nested objects depth first and returns the first digest found, so a checksum given as
// an object with the digest inside works as well as a plain text.
std::optional<QString> digestIn(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (auto digest = digestIn(it.value()))
                return digest;
        }
        return std::nullopt;
    }
    const auto text = json::textForm(value);
    if (!text)
        return std::nullopt;
    QString packed;
    packed.reserve(text->size());
    for (const QChar c : *text) {
        // Whitespace goes before matching, so a digest written in spaced groups or over several
        // lines becomes one run of 64 digits.
        if (!c.isSpace())
            packed.append(c);
    }
    static const QRegularExpression hex64(QStringLiteral("[0-9A-Fa-f]{64}"));
    const QRegularExpressionMatch match = hex64.match(packed);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0).toLower();
}

std::optional<QString> checksumOf(const QJsonObject &manifest)
{
    for (auto it = manifest.begin(); it != manifest.end(); ++it) {
        if (!isChecksumKey(it.key()))
            continue;
        // A checksum key without a readable digest doesn't end the search; a later key may still
        // hold one.
        if (auto digest = digestIn(it.value()))
            return digest;
    }
    return std::nullopt;
}

// The manifest with the Windows package's own entries laid over it.
QJsonObject withPlatformOverride(const QJsonObject &manifest)
{
    QJsonValue table = manifest.value(QStringLiteral("platforms"));
    if (json::isAbsent(table))
        table = manifest.value(QStringLiteral("packages"));
    QJsonValue override = manifest.value(kWindows);
    // A top-level "windows" entry wins, and the table is consulted only without one. Likewise
    // "packages" counts only when "platforms" is absent.
    if (json::isAbsent(override) && table.isObject())
        override = table.toObject().value(kWindows);
    if (!override.isObject())
        return manifest;
    QJsonObject merged = manifest;
    const QJsonObject entries = override.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        merged.insert(it.key(), it.value());
    // Must follow the loop, so that it replaces whatever "platform" the manifest or the Windows
    // entries carried.
    merged.insert(QStringLiteral("platform"), kWindows);
    return merged;
}

struct VersionCore
{
    // Missing pieces stay 0, which makes "1.2" equal to "1.2.0".
    qint64 pieces[3] = {0, 0, 0};
    // Kept apart from the three pieces, and none rather than 0 when missing, because it serves
    // only as a build number to settle a tie.
    std::optional<qint64> fourth;
};

// Value of the first run of decimal digits; 0 without one. Saturates rather
// than wrapping on absurdly long runs.
qint64 pieceValue(QStringView piece)
{
    qsizetype i = 0;
    // Skips leading non-digits: "v12" gives 12 and "rc" gives 0.
    while (i < piece.size() && !(piece.at(i) >= u'0' && piece.at(i) <= u'9'))
        ++i;
    qint64 value = 0;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    for (; i < piece.size() && piece.at(i) >= u'0' && piece.at(i) <= u'9'; ++i) {
        const int digit = piece.at(i).unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined behaviour.
        if (value > (max - digit) / 10)
            return max;
        value = value * 10 + digit;
    }
    return value;
}

VersionCore versionCore(const QString &version)
{
    QStringView core = QStringView(version).trimmed();
    // Drops the build suffix and then the pre-release tag: "1.4.2-beta+57" leaves "1.4.2". A
    // pre-release therefore ties with its release. The views point into version, which must
    // outlive them.
    if (const qsizetype plus = core.indexOf(u'+'); plus >= 0)
        core = core.left(plus);
    if (const qsizetype dash = core.indexOf(u'-'); dash >= 0)
        core = core.left(dash);
    VersionCore result;
    const auto pieces = core.split(u'.');
    for (qsizetype i = 0; i < pieces.size() && i < 4; ++i) {
        const qint64 value = pieceValue(pieces.at(i));
        if (i < 3)
            result.pieces[i] = value;
        else
            result.fourth = value;
    }
    return result;
}

int sign(qint64 a, qint64 b)
{
    // Compares instead of subtracting, as a difference of two 64-bit values could overflow.
    return a < b ? -1 : (a > b ? 1 : 0);
}

qint64 installedBuild()
{
    // An unreadable build number counts as 0, so on equal versions a candidate build above 0 is
    // newer.
    return wholeNumber(PosAppInfo::buildNumber()).value_or(0);
}

} // namespace

std::optional<QJsonObject> mergedPosAppUpdateJson(const QJsonObject &reply)
{
    const QJsonValue block = reply.value(QStringLiteral("app_update"));
    if (!block.isObject())
        return std::nullopt;
    QJsonObject merged;
    // Only these keys are taken from the top level; others, such as a download address, must stand
    // in the block itself.
    for (const char *key : {"latest_version", "min_version", "minimum_version", "required_version",
                            "latest_build", "release_notes"}) {
        const auto it = reply.constFind(QLatin1String(key));
        if (it != reply.constEnd())
            merged.insert(it.key(), it.value());
    }
    const QJsonObject entries = block.toObject();
    // Inserted last so that the block wins. Even a null entry there replaces the top-level value.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

int compareAppVersions(const QString &installed, const QString &candidate, qint64 installedBuild,
                       std::optional<qint64> candidateBuild)
{
    const QString trimmedCandidate = candidate.trimmed();
    if (trimmedCandidate.isEmpty())
        return 0;
    const VersionCore mine = versionCore(installed);
    const VersionCore theirs = versionCore(trimmedCandidate);
    for (int i = 0; i < 3; ++i) {
        // The first differing piece decides, so 1.10.0 is newer than 1.9.9 whatever the builds
        // are.
        if (const int order = sign(mine.pieces[i], theirs.pieces[i]))
            return order;
    }
    std::optional<qint64> build = candidateBuild;
    if (!build) {
        const qsizetype plus = trimmedCandidate.lastIndexOf(u'+');
        if (plus >= 0)
            build = wholeNumber(trimmedCandidate.mid(plus + 1));
        else
            build = theirs.fourth;
    }
    if (!build)
        return 0;
    return sign(installedBuild, *build);
}

std::optional<QString> normalizeUpdatePlatform(const std::optional<QString> &platform)
{
    if (!platform)
        return std::nullopt;
    const QString name = platform->trimmed().toLower();
    if (name.isEmpty() || name == u"all" || name == u"any" || name == u"universal"
        || name == u"multi-platform")
        return std::nullopt;
    if (name == u"apk" || name == u"android-apk" || name == u"android_apk")
        return QStringLiteral("android");
    if (name == u"win" || name == u"win32" || name == u"win64" || name == u"windows-x64")
        return kWindows;
    if (name == u"mac" || name == u"osx" || name == u"darwin")
        return QStringLiteral("macos");
    // Unlisted names pass through trimmed and in lower case, so a platform unknown here stays
    // distinguishable from "any".
    return name;
}

PosAppUpdate PosAppUpdate::fromJson(const std::optional<QJsonObject> &json)
{
    if (!json || json->isEmpty())
        return PosAppUpdate();
    // Done before the fields are read, so each lookup below sees the Windows values. Within a key
    // list the first usable key wins.
    const QJsonObject manifest = withPlatformOverride(*json);

    PosAppUpdate update;
    update.status = fieldText(manifest, {"status", "update_status"}).toLower();
    if (update.status.isEmpty())
        update.status = QStringLiteral("none");
    update.currentVersion = fieldText(manifest, {"current_version"});
    update.latestVersion = optionalField(manifest, {"latest_version", "version"});
    update.minimumVersion = optionalField(manifest, {"min_version", "minimum_version", "required_version"});
    update.latestBuild = wholeNumber(fieldText(manifest, {"latest_build", "build_number", "build"}));
    update.releaseNotes = optionalField(manifest, {"release_notes", "notes", "changelog"});
    update.downloadUrl = optionalField(manifest, {"download_url", "installer_url", "apk_url", "url"});
    update.downloadLabel = optionalField(manifest, {"download_label"});
    update.sha256 = checksumOf(manifest);
    update.signature = optionalField(manifest, {"signature", "signature_base64", "rsa_signature"});
    update.platform = normalizeUpdatePlatform(optionalField(manifest, {"platform", "target_platform"}));
    return update.resolvedAgainstInstalled();
}

PosAppUpdate PosAppUpdate::resolvedAgainstInstalled() const
{
    const QString installed = PosAppInfo::version().trimmed();
    const qint64 build = installedBuild();
    const QString latest = latestVersion.value_or(QString()).trimmed();
    const QString minimum = minimumVersion.value_or(QString()).trimmed();
    const bool belowLatest = !latest.isEmpty()
        && compareAppVersions(installed, latest, build, latestBuild) < 0;
    // No build is passed, because latestBuild belongs to the latest version; the minimum can bring
    // its own as "1.5.0+60".
    const bool belowMinimum = !minimum.isEmpty()
        && compareAppVersions(installed, minimum, build) < 0;

    PosAppUpdate resolved = *this;
    if (belowMinimum)
        resolved.status = QStringLiteral("required");
    else if (belowLatest)
        resolved.status = isRequired() ? QStringLiteral("required") : QStringLiteral("optional");
    else
        resolved.status = QStringLiteral("none");
    resolved.currentVersion = installed;
    return resolved;
}

// Not the same as having a notice: with 1.4.2 installed, minimum 1.5.0 and latest 1.4.2, the
// status is "required" but the package brings nothing newer, so this is false.
bool PosAppUpdate::installsNewerBuild() const
{
    if (isNone())
        return false;
    const QString latest = latestVersion.value_or(QString()).trimmed();
    if (latest.isEmpty())
        return false;
    const QString current = currentVersion.trimmed();
    // A value that never went through resolving may have no currentVersion; the running app's
    // version stands in.
    const QString installed = current.isEmpty() ? PosAppInfo::version() : current;
    return compareAppVersions(installed, latest, installedBuild(), latestBuild) < 0;
}
