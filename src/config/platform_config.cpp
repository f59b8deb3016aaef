#include "config/platform_config.h"

#include <QStringList>

#ifndef KOVRA_PLATFORM_URL
#define KOVRA_PLATFORM_URL ""
#endif

namespace {

// Dotted-quad IPv4 literal, each part 0..255 in plain decimal.
bool parseIpv4(const QString &host, int octets[4])
{
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        const int value = part.toInt();
        if (value > 255)
            return false;
        octets[i] = value;
    }
    return true;
}

QString hostOf(const QString &addressWithoutScheme)
{
    QString rest = addressWithoutScheme;
    const qsizetype at = rest.indexOf(u'@');
    const qsizetype slash = rest.indexOf(u'/');
    if (at >= 0 && (slash < 0 || at < slash))
        rest = rest.mid(at + 1);
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        return close > 0 ? rest.mid(1, close - 1) : QString();
    }
    qsizetype end = rest.size();
    for (const QChar stop : {QChar(u'/'), QChar(u':'), QChar(u'?'), QChar(u'#')}) {
        const qsizetype i = rest.indexOf(stop);
        if (i >= 0 && i < end)
            end = i;
    }
    return rest.left(end);
}

// The hosts that get plain http: the machine itself and the private LAN ranges
// a branch server sits on. A name that merely starts like one does not count.
bool isLocalHost(const QString &host)
{
    const QString lower = host.toLower();
    if (lower == u"localhost" || lower == u"::1")
        return true;
    int o[4];
    if (!parseIpv4(lower, o))
        return false;
    return o[0] == 127 || o[0] == 10 || (o[0] == 192 && o[1] == 168);
}

} // namespace

QString PlatformConfig::normalizeServerUrl(const QString &input)
{
    QString text = input.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty())
        return text;
    if (text.startsWith(u"http://", Qt::CaseInsensitive)
        || text.startsWith(u"https://", Qt::CaseInsensitive))
        return text;
    if (isLocalHost(hostOf(text)))
        return QStringLiteral("http://") + text;
    return QStringLiteral("https://") + text;
}

QString PlatformConfig::builtInPlatformUrl()
{
    return QStringLiteral("https://pos.kovra.app");
}

QString PlatformConfig::platformUrl()
{
    const QString configured = QStringLiteral(KOVRA_PLATFORM_URL).trimmed();
    return normalizeServerUrl(configured.isEmpty() ? builtInPlatformUrl() : configured);
}
