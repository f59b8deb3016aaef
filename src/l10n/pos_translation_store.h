#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One language's server texts: text key -> translated text.
using PosTextCatalog = QMap<QString, QString>;
// Language code (trimmed, lower case, never "en") -> catalog.
using PosTextCatalogs = QMap<QString, PosTextCatalog>;

// Where the catalog cache lives. The store itself does no I/O; the services
// layer installs these (see services/pos_translation_persistence.h). Every
// hook may be left empty, and a hook that throws is treated as a failed
// storage operation and ignored.
struct PosTranslationCacheHooks
{
    // The stored cache text; empty when nothing is stored.
    std::function<QString()> read;
    std::function<void(const QString &json)> write;
    // Removes the current cache and the one of the older format.
    std::function<void()> remove;
};

// Process-wide holder of the server's translation catalogs and the active
// language. Texts fall back to the English default given by the caller
// whenever the catalog has no usable text.
class PosTranslationStore : public QObject
{
    Q_OBJECT

public:
    static PosTranslationStore &instance();

    // Text of the key in the active language, else the English default, with
    // "{name}" placeholders filled from params in one pass.
    static QString text(const QString &key, const QString &englishDefault,
                        const QMap<QString, QString> &params = {});

    // The same lookup for a named language code ("en" and unknown codes
    // always give the default).
    QString textFor(const QString &key, const QString &englishDefault, const QString &code,
                    const QMap<QString, QString> &params = {}) const;

    // Replaces every "{name}" whose name is a key of params by its value.
    // Values are inserted as they are: a value that itself contains "{x}" is
    // never substituted again. Unknown placeholders stay as written.
    static QString interpolate(const QString &text, const QMap<QString, QString> &params);

    // Catalog of a code (trimmed, lower-cased); none for "", "en" or an
    // unknown code.
    std::optional<PosTextCatalog> catalogFor(const QString &code) const;

    const PosTextCatalogs &catalogs() const { return m_catalogs; }
    int revision() const { return m_revision; }
    bool loaded() const { return m_loaded; }
    QString activeCode() const { return m_activeCode; }

    // Stores the code trimmed and lower-cased; empty becomes "en".
    void setActiveLocale(const QString &code);

    // Takes a bootstrap's catalogs: codes are normalised, "en", empty codes
    // and empty catalogs are dropped. Marks the store loaded.
    void replaceCatalogs(const PosTextCatalogs &catalogs);
    // Writes all catalogs to the cache; failures are ignored.
    void persist();
    // Reads the cache unless catalogs are already present; a damaged cache
    // changes nothing.
    void loadCached();
    // Empties the catalogs and removes the cache.
    void clear();

    void setCacheHooks(PosTranslationCacheHooks hooks);

    // The cache format: one JSON object, code -> {key: text}.
    static QString encodeCatalogs(const PosTextCatalogs &catalogs);
    // Reads a cache text; keeps only object entries with usable codes and
    // string-form keys and values. Throws JsonFormatError when the text is not
    // a JSON object.
    static PosTextCatalogs decodeCatalogs(const QString &json);

    // For tests: back to the state at start (no catalogs, revision 0, "en",
    // no hooks).
    void resetForTest();

signals:
    // The catalogs changed (revision went up).
    void catalogsChanged();
    void activeCodeChanged();

private:
    PosTranslationStore() = default;
    void bumpRevision();

    PosTextCatalogs m_catalogs;
    int m_revision = 0;
    bool m_loaded = false;
    QString m_activeCode = QStringLiteral("en");
    PosTranslationCacheHooks m_hooks;
};
