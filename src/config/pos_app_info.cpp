/*
 * Keeps the version and build number in two process-wide strings that ensureInitialized and
 * setInstalled both overwrite, so the last call wins.
 */
#include "config/pos_app_info.h"

#include <QCoreApplication>

#ifndef KOVRA_APP_VERSION
#define KOVRA_APP_VERSION "1.0.0"
#endif
#ifndef KOVRA_BUILD_NUMBER
#define KOVRA_BUILD_NUMBER "1"
#endif

namespace {
QString &storedVersion()
{
    // Built on first use, so a read before any initialization still gets a value.
    static QString value = QStringLiteral("1.0.0");
    return value;
}
QString &storedBuild()
{
    static QString value = QStringLiteral("1");
    return value;
}
} // namespace

void PosAppInfo::ensureInitialized()
{
    // The build settings are the installed package's own numbers; the
    // application object only overrides the version when one was set on it.
    QString version = QStringLiteral(KOVRA_APP_VERSION);
    // Before the application object exists the build setting is stored; calling again later picks
    // up a version set on the application.
    if (QCoreApplication::instance()) {
        const QString appVersion = QCoreApplication::applicationVersion().trimmed();
        if (!appVersion.isEmpty())
            version = appVersion;
    }
    storedVersion() = version;
    storedBuild() = QStringLiteral(KOVRA_BUILD_NUMBER);
}

QString PosAppInfo::version() { return storedVersion(); }
QString PosAppInfo::buildNumber() { return storedBuild(); }

QString PosAppInfo::versionLabel()
{
    return storedVersion() + QStringLiteral(" (") + storedBuild() + u')';
}

void PosAppInfo::setInstalled(const QString &version, const QString &buildNumber)
{
    storedVersion() = version;
    storedBuild() = buildNumber;
}
