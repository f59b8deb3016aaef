#pragma once

#include <QString>

// The installed version and build number, sent with every server request.
class PosAppInfo
{
public:
    // Reads the installed version and build number; safe to call more than once.
    static void ensureInitialized();

    static QString version();
    static QString buildNumber();
    // "1.4.2 (57)"
    static QString versionLabel();

    // For tests and for hosts that know better than the build settings.
    static void setInstalled(const QString &version, const QString &buildNumber);
};
