/*
 * Keeps one catalog of translated texts per language in memory and answers lookups from it,
 * falling back to the caller's English text. Catalogs enter by replaceCatalogs or, while none are
 * present and nothing was loaded, by loadCached; both swap the whole set and then raise the
 * revision, which emits catalogsChanged. Storage is reached only through the installed hooks, so
 * setCacheHooks has to come before loadCached or persist for these to have an effect. Replacing
 * does not write the cache: persist is a separate call.
 */
#include "l10n/pos_translation_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

QString normalisedCode(const QString &code)
{
    return code.trimmed().toLower();
}

bool usableCatalogCode(const QString &code)
{
    // Expects a code that is already lower case, as "EN" would count as usable here. English is
    // kept out because its texts are the defaults that callers bring along.
    return !code.isEmpty() && code != QLatin1String("en");
}

} // namespace

PosTranslationStore &PosTranslationStore::instance()
{
    static PosTranslationStore store;
    return store;
}

QString PosTranslationStore::text(const QString &key, const QString &englishDefault,
                                  const QMap<QString, QString> &params)
{
    const PosTranslationStore &store = instance();
    return store.textFor(key, englishDefault, store.m_activeCode, params);
}

QString PosTranslationStore::textFor(const QString &key, const QString &englishDefault,
                                     const QString &code,
                                     const QMap<QString, QString> &params) const
{
    QString chosen = englishDefault;
    const auto catalog = m_catalogs.constFind(normalisedCode(code));
    if (catalog != m_catalogs.constEnd()) {
        const auto entry = catalog->constFind(key);
        // A blank translation counts as missing, so an entry of spaces shows the English default.
        // The trim serves the test only: a usable entry keeps its own spaces.
        if (entry != catalog->constEnd() && !entry->trimmed().isEmpty())
            chosen = *entry;
    }
    return interpolate(chosen, params);
}

QString PosTranslationStore::interpolate(const QString &text, const QMap<QString, QString> &params)
{
    if (params.isEmpty())
        return text;
    // One left-to-right pass over the text only: inserted values are never
    // scanned, so a customer name like "{amount}" stays as typed.
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close > i) {
                const auto value = params.constFind(text.mid(i + 1, close - i - 1));
                if (value != params.constEnd()) {
                    out += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Also reached for an unknown name: only the "{" is copied and the scan goes on right
        // behind it, so with name = "Bo" the text "{a {name}" gives "{a Bo".
        out += c;
        ++i;
    }
    return out;
}

std::optional<PosTextCatalog> PosTranslationStore::catalogFor(const QString &code) const
{
    const QString normal = normalisedCode(code);
    if (!usableCatalogCode(normal))
        return std::nullopt;
    const auto found = m_catalogs.constFind(normal);
    if (found == m_catalogs.constEnd())
        return std::nullopt;
    return *found;
}

void PosTranslationStore::setActiveLocale(const QString &code)
{
    QString normal = normalisedCode(code);
    if (normal.isEmpty())
        normal = QStringLiteral("en");
    // Compared after normalising, so " HI " while "hi" is active emits nothing. A code without a
    // catalog is accepted too; its lookups then give the defaults.
    if (normal == m_activeCode)
        return;
    m_activeCode = normal;
    emit activeCodeChanged();
}

void PosTranslationStore::replaceCatalogs(const PosTextCatalogs &catalogs)
{
    PosTextCatalogs next;
    for (auto it = catalogs.constBegin(); it != catalogs.constEnd(); ++it) {
        const QString code = normalisedCode(it.key());
        if (!usableCatalogCode(code) || it->isEmpty())
            continue;
        next.insert(code, *it);
    }
    m_catalogs = next;
    // Set even when every catalog was dropped, so that loadCached cannot bring old texts back
    // after an empty replacement.
    m_loaded = true;
    bumpRevision();
}

void PosTranslationStore::persist()
{
    if (!m_hooks.write)
        return;
    try {
        m_hooks.write(encodeCatalogs(m_catalogs));
    } catch (...) {
        // The cache only speeds up the next start; the catalogs in memory stand.
    }
}

void PosTranslationStore::loadCached()
{
    if (m_loaded || !m_catalogs.isEmpty() || !m_hooks.read)
        return;
    try {
        const QString stored = m_hooks.read();
        if (stored.trimmed().isEmpty())
            return;
        // A bootstrap may have arrived while the cache was read.
        if (m_loaded || !m_catalogs.isEmpty())
            return;
        PosTextCatalogs cached = decodeCatalogs(stored);
        if (cached.isEmpty())
            return;
        // m_loaded stays false here: cached texts do not count as loaded, and a later
        // replaceCatalogs swaps them out.
        m_catalogs = std::move(cached);
        bumpRevision();
    } catch (...) {
        // A damaged cache is ignored as a whole.
    }
}

void PosTranslationStore::clear()
{
    m_catalogs.clear();
    m_loaded = false;
    // Comes before the remove hook, so listeners learn of the emptied catalogs even when there is
    // no hook or it throws.
    bumpRevision();
    if (!m_hooks.remove)
        return;
    try {
        m_hooks.remove();
    } catch (...) {
    }
}

void PosTranslationStore::setCacheHooks(PosTranslationCacheHooks hooks)
{
    m_hooks = std::move(hooks);
}

QString PosTranslationStore::encodeCatalogs(const PosTextCatalogs &catalogs)
{
    QJsonObject root;
    for (auto it = catalogs.constBegin(); it != catalogs.constEnd(); ++it) {
        QJsonObject entries;
        for (auto entry = it->constBegin(); entry != it->constEnd(); ++entry)
            entries.insert(entry.key(), entry.value());
        root.insert(it.key(), entries);
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

PosTextCatalogs PosTranslationStore::decodeCatalogs(const QString &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw JsonFormatError(QStringLiteral("The translation cache is not a JSON object"));
    PosTextCatalogs out;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const QString code = it.key().toLower();
        if (!usableCatalogCode(code))
            continue;
        PosTextCatalog catalog;
        const QJsonObject entries = it.value().toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            // Entries without a text form are skipped one by one, and a catalog left with none is
            // dropped, whereas malformed JSON rejects the whole cache.
            const std::optional<QString> value = json::textForm(entry.value());
            if (value)
                catalog.insert(entry.key(), *value);
        }
        if (!catalog.isEmpty())
            out.insert(code, catalog);
    }
    return out;
}

void PosTranslationStore::resetForTest()
{
    m_catalogs.clear();
    m_loaded = false;
    m_hooks = {};
    bumpRevision();
    setActiveLocale(QStringLiteral("en"));
}

void PosTranslationStore::bumpRevision()
{
    // Raised before the signal, so that a slot reading revision() sees the new number.
    ++m_revision;
    emit catalogsChanged();
}
