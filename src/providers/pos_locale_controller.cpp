/*
 * Chooses the display language from the stored choice and the languages a bootstrap offers, and
 * hands it to the shared translation store. load() starts from cached catalogs, and
 * syncFromBootstrap then replaces catalogs and language list or falls back to English when signed
 * out. PosLocaleBootstrapSync compares a short signature of the bootstrap and passes a copy on
 * when it differs.
 */
#include "providers/pos_locale_controller.h"

#include <QSet>
#include <QTimer>

#include "l10n/pos_locales.h"
#include "l10n/pos_translation_store.h"
#include "models/bootstrap.h"
#include "services/pos_storage.h"
#include "services/pos_translation_persistence.h"

namespace {

const QString kEnglish = QStringLiteral("en");

} // namespace

PosLocaleController::PosLocaleController(QObject *parent)
    : PosLocaleController(std::make_shared<PosStorage>(), parent)
{
}

PosLocaleController::PosLocaleController(std::shared_ptr<PosStorage> storage, QObject *parent)
    : QObject(parent), m_storage(std::move(storage))
{
    // Installed in the constructor, so it is in place before load() asks the store for its cached
    // catalogs.
    installPosTranslationPersistence(m_storage);
}

PosLocaleController::~PosLocaleController() = default;

QVariantMap PosLocaleController::nativeNamesMap() const
{
    QVariantMap out;
    for (auto it = m_nativeNames.constBegin(); it != m_nativeNames.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// With no supported languages the answer is English; without a stored code it is the first
// supported one. Otherwise PosLocales::resolve matches the code against the list.
QString PosLocaleController::pickLocale(const std::optional<QString> &storedCode) const
{
    if (m_supported.isEmpty())
        return kEnglish;
    if (!storedCode || storedCode->trimmed().isEmpty())
        return m_supported.first();
    return PosLocales::resolve(storedCode, m_supported);
}

void PosLocaleController::load()
{
    PosTranslationStore &store = PosTranslationStore::instance();
    // Cached catalogs are read before the active locale is set, so texts are there when changed()
    // goes out.
    store.loadCached();
    m_catalogRevision = store.revision();
    m_current = pickLocale(m_storage->getLocaleCode());
    store.setActiveLocale(PosLocales::canonicalCode(m_current));
    emit changed();
}

void PosLocaleController::setLocale(const QString &locale)
{
    const QString resolved = PosLocales::resolve(locale, m_supported);
    const QString code = PosLocales::canonicalCode(resolved);
    // Compared by canonical code, so another spelling of the current language is neither stored
    // nor announced.
    if (code == PosLocales::canonicalCode(m_current))
        return;
    m_current = resolved;
    PosTranslationStore::instance().setActiveLocale(code);
    emit changed();
    m_storage->saveLocaleCode(code);
}

void PosLocaleController::syncFromBootstrap(const std::optional<PosBootstrap> &bootstrap)
{
    syncFromBootstrap(bootstrap ? &*bootstrap : nullptr);
}

void PosLocaleController::syncFromBootstrap(const PosBootstrap *bootstrap)
{
    PosTranslationStore &store = PosTranslationStore::instance();

    if (!bootstrap) {
        // Signed out: English alone. The catalogs stay until the next
        // bootstrap replaces them.
        const bool alreadyEnglish = !m_switcherVisible && m_supported == QStringList{kEnglish}
            && m_current == kEnglish && m_nativeNames.isEmpty();
        // The stored locale code is left untouched, so the user's choice is found again with the
        // next bootstrap.
        m_switcherVisible = false;
        m_supported = {kEnglish};
        m_nativeNames.clear();
        m_current = kEnglish;
        store.setActiveLocale(kEnglish);
        if (!alreadyEnglish)
            emit changed();
        return;
    }

    store.replaceCatalogs(bootstrap->catalogs);
    store.persist();
    // Read after replaceCatalogs, so it belongs to the new catalogs.
    m_catalogRevision = store.revision();

    QStringList supported;
    QMap<QString, QString> names;
    QSet<QString> seen;
    const QStringList builtIn = PosLocales::builtInLocales();
    for (const PosLanguageOption &language : bootstrap->languages) {
        // The first entry for a code wins; a repeated code would otherwise appear twice and could
        // make the switcher visible for one language.
        if (seen.contains(language.code))
            continue;
        seen.insert(language.code);
        QString locale = language.code;
        // Prefers the built-in spelling with the same canonical code. A language without a
        // built-in match keeps the server's code.
        for (const QString &candidate : builtIn) {
            if (PosLocales::canonicalCode(candidate) == language.code) {
                locale = candidate;
                break;
            }
        }
        supported.append(locale);
        const QString name = language.name.trimmed();
        // Names are filed under the server's code, not the built-in spelling. A blank name gets no
        // entry.
        if (!name.isEmpty())
            names.insert(language.code, name);
    }
    m_supported = supported.isEmpty() ? QStringList{kEnglish} : supported;
    m_nativeNames = names;
    // The switcher needs a choice to offer: one language hides it, two show it.
    m_switcherVisible = m_supported.size() >= 2;

    std::optional<QString> code = m_storage->getLocaleCode();
    if (!code || code->trimmed().isEmpty())
        code = PosLocales::canonicalCode(m_supported.first());
    const QString picked = pickLocale(code);
    const QString pickedCode = PosLocales::canonicalCode(picked);
    // When the language stays the same, m_current keeps its spelling and nothing is written to
    // storage.
    if (pickedCode != PosLocales::canonicalCode(m_current)) {
        m_current = picked;
        m_storage->saveLocaleCode(pickedCode);
    }
    // Set even when the language did not change, because the catalogs beneath it were replaced
    // above.
    store.setActiveLocale(PosLocales::canonicalCode(m_current));
    emit changed();
}

PosLocaleBootstrapSync::PosLocaleBootstrapSync(PosLocaleController *controller,
                                               BootstrapSource source, QObject *parent)
    : QObject(parent), m_controller(controller), m_source(std::move(source))
{
}

// Joins the parts that matter for the language state. Restaurant 5 with en and de, the switcher
// on, catalogs of 100 and 120 entries and revision r9 gives "5|en,de|true|2|220|r9".
QString PosLocaleBootstrapSync::signatureOf(const PosBootstrap *bootstrap)
{
    if (!bootstrap)
        return QStringLiteral("none");
    QStringList codes;
    for (const PosLanguageOption &language : bootstrap->languages)
        codes.append(language.code);
    // Counts entries but does not look at their texts, so a reworded text with the same count
    // shows just through bootstrapRevision.
    qsizetype entries = 0;
    for (const auto &catalog : bootstrap->catalogs)
        entries += catalog.size();
    return QStringList{QString::number(bootstrap->restaurant.id),
                       codes.join(u','),
                       bootstrap->showLanguageSwitcher ? QStringLiteral("true")
                                                       : QStringLiteral("false"),
                       QString::number(bootstrap->catalogs.size()),
                       QString::number(entries),
                       bootstrap->sync.bootstrapRevision.value_or(QString())}
        .join(u'|');
}

void PosLocaleBootstrapSync::changed()
{
    const PosBootstrap *bootstrap = m_source ? m_source() : nullptr;
    const QString signature = signatureOf(bootstrap);
    // An equal signature ends here, which spares replacing and storing the same catalogs again.
    if (m_lastSignature == signature)
        return;
    m_lastSignature = signature;
    // The controller follows the bootstrap seen now, even if the register
    // controller moves on before the deferred call runs.
    auto seen = bootstrap ? std::make_shared<const PosBootstrap>(*bootstrap) : nullptr;
    // Runs on a later pass of the event loop, outside the current notification. With this as
    // context, Qt drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this, seen] {
        if (m_controller)
            m_controller->syncFromBootstrap(seen.get());
    });
}
