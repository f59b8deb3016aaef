#pragma once

#include <QString>

class PlatformConfig
{
public:
    // Trims, drops trailing slashes and adds a scheme when none is given:
    // http:// only for a host that really is local, https:// otherwise.
    // Empty for every text that does not make an http(s) address with a host
    // (blanks inside, another scheme, no host, a port outside 1..65535).
    static QString normalizeServerUrl(const QString &input);

    // The default server address: the build-time setting, else the built-in one.
    static QString platformUrl();

    static QString builtInPlatformUrl();
};
