/*
 * Normalises language codes and matches a requested one against a supported list, with
 * canonicalCode as the common form behind both resolve and displayName, so that a deprecated and a
 * current code count as the same language.
 */
#include "l10n/pos_locales.h"

#include <QHash>

QStringList PosLocales::builtInLocales()
{
    return {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("hi"), QStringLiteral("te"),
            QStringLiteral("kn")};
}

QString PosLocales::canonicalCode(const QString &locale)
{
    // The two-letter language subtags that the IANA registry deprecates in
    // favour of another.
    static const QHash<QString, QString> replaced = {
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    const QString code = locale.trimmed().toLower();
    // Only a whole code is looked up, so "iw" becomes "he" while "iw-il" passes through unchanged.
    return replaced.value(code, code);
}

QString PosLocales::resolve(const std::optional<QString> &requested, const QStringList &supported)
{
    if (!requested || supported.isEmpty())
        return QStringLiteral("en");
    const QString wanted = canonicalCode(*requested);
    for (const QString &locale : supported) {
        // Both sides are compared in canonical form, yet the list's own spelling is returned: a
        // request for "he" against {"en", "iw"} gives "iw".
        if (canonicalCode(locale) == wanted)
            return locale;
    }
    return supported.first();
}

QString PosLocales::nativeNameForCode(const QString &code)
{
    const QString normal = code.trimmed().toLower();
    if (normal == u"es")
        return QStringLiteral("Español");
    if (normal == u"hi")
        return QStringLiteral("हिन्दी");
    if (normal == u"te")
        return QStringLiteral("తెలుగు");
    if (normal == u"kn")
        return QStringLiteral("ಕನ್ನಡ");
    return QStringLiteral("English");
}

QString PosLocales::displayName(const QString &locale)
{
    return nativeNameForCode(canonicalCode(locale));
}
