#include "providers/pos_controller.h"

#include <QHash>

#include <algorithm>
#include <climits>

#include "l10n/pos_translation_store.h"

namespace {

// Keeps the texts of one item apart in the search text; a query holding it
// falls back to the item-by-item match.
constexpr QChar kSearchSeparator(u'\n');

// Trimmed and lower-cased; empty when there is no code.
QString barcodeKey(const std::optional<QString> &code)
{
    return code ? code->trimmed().toLower() : QString();
}

// Only a-z and 0-9 of an already lower-cased text.
QString reducedBarcode(const QString &lowered)
{
    QString out;
    out.reserve(lowered.size());
    for (const QChar c : lowered) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out.append(c);
    }
    return out;
}

QString normalizedScan(const QString &scanned)
{
    QString text = scanned.trimmed().toLower();
    text.removeIf([](QChar c) { return c.unicode() <= 0x1F; });
    return text;
}

} // namespace

// Built from the flat list of one bootstrap generation.
struct PosController::CatalogIndex
{
    qint64 generation = -1;

    // Every item's lower-cased name, barcode, SKU and translated names, one
    // item after another; item i owns [starts[i], starts[i + 1]).
    bool searchBuilt = false;
    QString searchText;
    QList<qsizetype> starts;

    // Code -> first entry in scan order (item by item: barcode, SKU, variants).
    bool barcodesBuilt = false;
    struct Entry
    {
        int item = 0;
        int variant = -1; // -1: the item's own code
    };
    QList<Entry> entries;
    QHash<QString, int> exact;   // trimmed, lower-cased code
    QHash<QString, int> reduced; // its a-z0-9 form, when not empty
};

// --- Selection and search ---

void PosController::selectCategory(std::optional<qint64> categoryId)
{
    if (categoryId == m_selectedCategoryId && m_searchQuery.isEmpty())
        return;
    m_selectedCategoryId = categoryId;
    m_searchQuery.clear();
    dropItemsViewCache();
    notify();
}

void PosController::selectCategoryById(qint64 categoryId)
{
    selectCategory(categoryId < 0 ? std::nullopt : std::optional<qint64>(categoryId));
}

void PosController::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    dropItemsViewCache();
    notify();
}

void PosController::dropItemsViewCache() const
{
    m_itemsToDisplayCache.clear();
    m_itemsToDisplayKey.reset();
}

// --- Derived lists ---

QList<MenuItem> PosController::flatItems() const
{
    if (m_flatItemsGeneration == m_bootstrapGeneration)
        return m_flatItemsCache;
    QList<MenuItem> items;
    if (m_bootstrap) {
        qsizetype count = 0;
        for (const MenuCategory &category : m_bootstrap->categories)
            count += category.items.size();
        items.reserve(count);
        for (const MenuCategory &category : m_bootstrap->categories)
            items.append(category.items);
    }
    m_flatItemsCache = items;
    m_flatItemsGeneration = m_bootstrapGeneration;
    dropItemsViewCache();
    m_popularItemsCache.clear();
    m_popularItemsGeneration = -1;
    return items;
}

std::optional<MenuCategory> PosController::activeCategory() const
{
    if (!m_selectedCategoryId || !m_bootstrap || m_bootstrap->categories.isEmpty())
        return std::nullopt;
    for (const MenuCategory &category : m_bootstrap->categories) {
        if (category.id == *m_selectedCategoryId)
            return category;
    }
    return m_bootstrap->categories.first();
}

QString PosController::activeCategoryTitle() const
{
    if (!m_selectedCategoryId)
        return PosTranslationStore::text(QStringLiteral("menuAllItems"), QStringLiteral("All items"));
    if (const std::optional<MenuCategory> category = activeCategory())
        return category->name;
    return PosTranslationStore::text(QStringLiteral("menuCategoryFallback"), QStringLiteral("Category"));
}

QString PosController::activeCategorySubtitle() const
{
    if (!m_selectedCategoryId)
        return PosTranslationStore::text(QStringLiteral("menuBrowseFull"), QStringLiteral("Browse the full menu"));
    return PosTranslationStore::text(QStringLiteral("menuCategoryItems"), QStringLiteral("Items in this category"));
}

QList<MenuItem> PosController::popularItems() const
{
    if (m_bootstrap && !m_bootstrap->showPopularItems)
        return {};
    const QList<MenuItem> flat = flatItems();
    if (m_popularItemsGeneration == m_bootstrapGeneration)
        return m_popularItemsCache;

    QHash<qint64, qsizetype> indexById;
    indexById.reserve(flat.size());
    for (qsizetype i = 0; i < flat.size(); ++i)
        indexById.insert(flat.at(i).id, i); // a repeated id keeps the later item
    QList<MenuItem> popular;
    if (m_bootstrap) {
        for (const MenuItem &entry : m_bootstrap->popularItems) {
            const auto found = indexById.constFind(entry.id);
            if (found != indexById.constEnd())
                popular.append(flat.at(*found));
        }
    }
    if (popular.isEmpty())
        popular = flat.mid(0, 12);
    m_popularItemsCache = popular;
    m_popularItemsGeneration = m_bootstrapGeneration;
    return popular;
}

bool PosController::showPopularStrip() const
{
    if (!m_searchQuery.trimmed().isEmpty() || popularItems().isEmpty())
        return false;
    if (!m_selectedCategoryId)
        return true;
    return m_bootstrap && !m_bootstrap->categories.isEmpty()
           && *m_selectedCategoryId == m_bootstrap->categories.first().id;
}

QList<MenuItem> PosController::itemsToDisplay() const
{
    const QString query = m_searchQuery.toLower().trimmed();
    const QList<MenuItem> flat = flatItems();
    const QString key = query + u'|'
                        + (m_selectedCategoryId ? QString::number(*m_selectedCategoryId) : QStringLiteral("all"))
                        + u'|' + QString::number(m_bootstrapGeneration);
    if (m_itemsToDisplayKey == key)
        return m_itemsToDisplayCache;

    QList<MenuItem> view;
    if (!query.isEmpty()) {
        // The query is lowered and trimmed already, as MenuItem::matchesSearch would.
        if (query.contains(kSearchSeparator)) {
            for (const MenuItem &item : flat) {
                if (item.matchesSearch(query))
                    view.append(item);
            }
        } else {
            const CatalogIndex &index = catalogSearchIndex();
            QList<int> found;
            found.reserve(flat.size());
            qsizetype from = 0;
            while (true) {
                const qsizetype at = index.searchText.indexOf(query, from);
                if (at < 0)
                    break;
                const auto next = std::upper_bound(index.starts.cbegin(), index.starts.cend(), at);
                found.append(int(next - index.starts.cbegin()) - 1);
                from = *next;
            }
            // Everything matched: share the flat list instead of copying it.
            if (found.size() == flat.size()) {
                view = flat;
            } else {
                view.reserve(found.size());
                for (const int item : found)
                    view.append(flat.at(item));
            }
        }
    } else if (!m_selectedCategoryId) {
        view = flat;
    } else if (m_bootstrap && !m_bootstrap->categories.isEmpty()) {
        view = m_bootstrap->categories.first().items;
        for (const MenuCategory &category : m_bootstrap->categories) {
            if (category.id == *m_selectedCategoryId) {
                view = category.items;
                break;
            }
        }
    }
    m_itemsToDisplayCache = view;
    m_itemsToDisplayKey = key;
    return view;
}

bool PosController::menuItemsEmpty() const
{
    if (!m_searchQuery.trimmed().isEmpty())
        return itemsToDisplay().isEmpty();
    return itemsToDisplay().isEmpty() && !showPopularStrip();
}

// --- Indexes over the flat list ---

const PosController::CatalogIndex &PosController::catalogSearchIndex() const
{
    const QList<MenuItem> flat = flatItems();
    if (!m_catalogIndex || m_catalogIndex->generation != m_bootstrapGeneration) {
        m_catalogIndex = std::make_shared<CatalogIndex>();
        m_catalogIndex->generation = m_bootstrapGeneration;
    }
    CatalogIndex &index = *m_catalogIndex;
    if (index.searchBuilt)
        return index;
    const auto add = [&index](const QString &text) {
        index.searchText.append(text.toLower());
        index.searchText.append(kSearchSeparator);
    };
    index.starts.reserve(flat.size() + 1);
    for (const MenuItem &item : flat) {
        index.starts.append(index.searchText.size());
        add(item.name);
        if (item.barcode)
            add(*item.barcode);
        if (item.sku)
            add(*item.sku);
        for (const auto &fields : item.translations)
            add(fields.value(QStringLiteral("name")));
    }
    index.starts.append(index.searchText.size());
    index.searchBuilt = true;
    return index;
}

const PosController::CatalogIndex &PosController::catalogBarcodeIndex() const
{
    const QList<MenuItem> flat = flatItems();
    if (!m_catalogIndex || m_catalogIndex->generation != m_bootstrapGeneration) {
        m_catalogIndex = std::make_shared<CatalogIndex>();
        m_catalogIndex->generation = m_bootstrapGeneration;
    }
    CatalogIndex &index = *m_catalogIndex;
    if (index.barcodesBuilt)
        return index;
    const auto add = [&index](const std::optional<QString> &code, int item, int variant) {
        const QString key = barcodeKey(code);
        if (key.isEmpty())
            return;
        const int entry = int(index.entries.size());
        index.entries.append(CatalogIndex::Entry{item, variant});
        // The first code in scan order wins.
        if (!index.exact.contains(key))
            index.exact.insert(key, entry);
        const QString reduced = reducedBarcode(key);
        if (!reduced.isEmpty() && !index.reduced.contains(reduced))
            index.reduced.insert(reduced, entry);
    };
    for (int i = 0; i < int(flat.size()); ++i) {
        const MenuItem &item = flat.at(i);
        add(item.barcode, i, -1);
        add(item.sku, i, -1);
        for (int v = 0; v < int(item.variants.size()); ++v)
            add(item.variants.at(v).barcode, i, v);
    }
    index.barcodesBuilt = true;
    return index;
}

// --- Barcodes ---

std::optional<MenuBarcodeMatch> PosController::matchBarcode(const QString &scanned) const
{
    const QString text = normalizedScan(scanned);
    if (text.isEmpty())
        return std::nullopt;
    // A code matches when its trimmed, lower-cased form equals the scan, or
    // when their a-z0-9 forms are equal and not empty. The index gives, for
    // each way, the first code in scan order that matches that way; the
    // earlier of the two is the first code that matches at all.
    const CatalogIndex &index = catalogBarcodeIndex();
    int entry = index.exact.value(text, INT_MAX);
    const QString reduced = reducedBarcode(text);
    if (!reduced.isEmpty())
        entry = std::min(entry, index.reduced.value(reduced, INT_MAX));
    if (entry == INT_MAX)
        return std::nullopt;
    const CatalogIndex::Entry &found = index.entries.at(entry);
    const QList<MenuItem> flat = flatItems();
    const MenuItem &item = flat.at(found.item);
    MenuBarcodeMatch match{item, std::nullopt};
    if (found.variant >= 0)
        match.variant = item.variants.at(found.variant);
    return match;
}
