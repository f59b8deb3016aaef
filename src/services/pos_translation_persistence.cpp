/*
 * Connects the translation store to the preferences through three hooks. Each holds the shared
 * pointer, so the storage lives as long as they do; a null storage leaves earlier hooks in place.
 */
#include "services/pos_translation_persistence.h"

#include "l10n/pos_translation_store.h"
#include "services/pos_storage.h"

void installPosTranslationPersistence(std::shared_ptr<PosStorage> storage)
{
    if (!storage)
        return;
    PosTranslationCacheHooks hooks;
    hooks.read = [storage] { return storage->getLanguageCatalogs().value_or(QString()); };
    hooks.write = [storage](const QString &json) { storage->saveLanguageCatalogs(json); };
    hooks.remove = [storage] { storage->removeLanguageCatalogs(); };
    PosTranslationStore::instance().setCacheHooks(std::move(hooks));
}
