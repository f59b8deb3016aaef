#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// The answer of a manual update check.
enum class PosUpdateCheckResult { unavailable, busy, failed, upToDate, required, optional };

// An application-update notice from the bootstrap or the revision poll.
// Never fails on the server's data: odd values are read by their text form.
struct PosAppUpdate
{
    QString status = QStringLiteral("none"); // "none", "optional" or "required" once resolved
    QString currentVersion;
    std::optional<QString> latestVersion;
    std::optional<QString> minimumVersion;
    std::optional<qint64> latestBuild;
    std::optional<QString> releaseNotes;
    std::optional<QString> downloadUrl;
    std::optional<QString> downloadLabel;
    std::optional<QString> sha256; // 64 lower-case hex digits
    std::optional<QString> signature;
    std::optional<QString> platform; // none: any platform

    // None or an empty object gives the no-update value; anything else comes
    // back already resolved against the installed version.
    static PosAppUpdate fromJson(const std::optional<QJsonObject> &json);

    // Status recomputed against PosAppInfo's version and build, which also
    // becomes currentVersion. Idempotent.
    PosAppUpdate resolvedAgainstInstalled() const;

    bool hasDownload() const { return downloadUrl && !downloadUrl->isEmpty(); }
    bool isRequired() const { return status == u"required"; }
    bool isOptional() const { return status == u"optional"; }
    bool isNone() const { return status.isEmpty() || status == u"none"; }
    // Whether installing the published package moves this device forward.
    bool installsNewerBuild() const;

    bool operator==(const PosAppUpdate &) const = default;
};

// The update block of a bootstrap or sync reply: none unless "app_update" is
// an object; the top-level update keys overlaid by its entries.
std::optional<QJsonObject> mergedPosAppUpdateJson(const QJsonObject &reply);

// -1 when installed is older than candidate, 0 when equal or not telling, 1
// when newer. Only the first three numeric pieces count; a tie is settled by
// the builds when the candidate has one.
int compareAppVersions(const QString &installed, const QString &candidate, qint64 installedBuild,
                       std::optional<qint64> candidateBuild = std::nullopt);

// Canonical platform name; none means any platform.
std::optional<QString> normalizeUpdatePlatform(const std::optional<QString> &platform);
