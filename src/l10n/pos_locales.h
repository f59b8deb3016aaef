#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Locales are handled as language codes ("en", "hi", or whatever code the
// restaurant's server offers).
namespace PosLocales {

// Built in, in this order; only English has texts of its own, the others get
// theirs from the server catalogs.
QStringList builtInLocales();

// The language code trimmed and lower-cased, with deprecated language
// subtags replaced by their current ones ("iw" -> "he").
QString canonicalCode(const QString &locale);

// The supported locale with the same canonical code as the request, else the
// first supported one; nothing requested, or nothing supported, gives "en".
QString resolve(const std::optional<QString> &requested, const QStringList &supported);

// The language's own name for the built-in locales, "English" for any other.
QString nativeNameForCode(const QString &code);
QString displayName(const QString &locale);

} // namespace PosLocales
