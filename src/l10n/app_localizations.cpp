/*
 * Passes text lookups on to the translation store. A lookup by key or index first takes the
 * English default from the key table, while posText brings its own. The store's change signals
 * move a revision number that callers hand back in.
 */
#include "l10n/app_localizations.h"

#include "l10n/pos_translation_store.h"
#include "l10n/text_keys.h"

namespace {

QMap<QString, QString> toParams(const QVariantMap &params)
{
    QMap<QString, QString> out;
    // Values become plain strings: the number 3 gives "3", and a list, having no string form,
    // gives an empty one.
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

} // namespace

AppLocalizations *AppLocalizations::instance()
{
    static AppLocalizations lookup;
    return &lookup;
}

AppLocalizations::AppLocalizations()
{
    // Bindings depend on revision, so every change that can alter a text
    // (new catalogs, another language) moves it.
    const auto bump = [this] {
        ++m_revision;
        emit revisionChanged();
    };
    PosTranslationStore &store = PosTranslationStore::instance();
    connect(&store, &PosTranslationStore::catalogsChanged, this, bump);
    connect(&store, &PosTranslationStore::activeCodeChanged, this, bump);
}

QString AppLocalizations::text(const QString &key, int revision, const QVariantMap &params) const
{
    // The value is not needed here; naming it as an argument makes a binding depend on it and run
    // again.
    Q_UNUSED(revision)
    const PosTextKeyInfo *info = posFindTextKey(key);
    // An unknown key has no English default to fall back on.
    if (!info) {
        qWarning("AppLocalizations: unknown text key %s", qPrintable(key));
        return {};
    }
    return PosTranslationStore::text(key, info->englishDefault.toString(), toParams(params));
}

QString AppLocalizations::posText(const QString &key, const QString &englishDefault, int revision,
                                  const QVariantMap &params) const
{
    Q_UNUSED(revision)
    return PosTranslationStore::text(key, englishDefault, toParams(params));
}

QString AppLocalizationTexts::lookupText(int index, const QMap<QString, QString> &params)
{
    // The index is used directly, so it must lie inside the key table.
    const PosTextKeyInfo &info = posTextKeys()[index];
    return PosTranslationStore::text(QString(info.key), info.englishDefault.toString(), params);
}
