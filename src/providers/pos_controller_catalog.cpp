#include "providers/pos_controller.h"

#include <QHash>

#include <algorithm>
#include <climits>

#include "l10n/pos_translation_store.h"
#include "utils/text_fold.h"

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

// The menu of one bootstrap generation as one item store, with the search
// text and the barcode keys of its items; the store is made on first use and
// each index on its own first use, in one pass over the items.
struct PosController::CatalogIndex
{
    qint64 generation = -1;
    std::shared_ptr<const MenuItemStore> store;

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

    MenuItemView all() const { return MenuItemView(store, 0, store->size()); }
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
    m_itemsToDisplayCache = MenuItemView();
    m_itemsToDisplayKey.reset();
}

// --- Derived lists ---

PosController::CatalogIndex &PosController::catalog() const
{
    if (!m_catalogIndex || m_catalogIndex->generation != m_bootstrapGeneration) {
        auto made = std::make_shared<CatalogIndex>();
        made->generation = m_bootstrapGeneration;
        made->store = std::make_shared<const MenuItemStore>(m_bootstrap ? m_bootstrap->categories
                                                                         : QList<MenuCategory>());
        m_catalogIndex = std::move(made);
        dropItemsViewCache();
        m_popularItemsCache = MenuItemView();
        m_popularItemsGeneration = -1;
    }
    return *m_catalogIndex;
}

MenuItemView PosController::flatItems() const
{
    return catalog().all();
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

MenuItemView PosController::popularItems() const
{
    if (m_bootstrap && !m_bootstrap->showPopularItems)
        return {};
    const CatalogIndex &index = catalog();
    if (m_popularItemsGeneration == m_bootstrapGeneration)
        return m_popularItemsCache;

    const MenuItemStore &store = *index.store;
    QList<int> rows;
    if (m_bootstrap && !m_bootstrap->popularItems.isEmpty()) {
        QHash<qint64, int> rowById;
        rowById.reserve(store.size());
        for (int row = 0; row < int(store.size()); ++row)
            rowById.insert(store.at(row).id, row); // a repeated id keeps the later item
        for (const MenuItem &entry : m_bootstrap->popularItems) {
            const auto found = rowById.constFind(entry.id);
            if (found != rowById.constEnd())
                rows.append(*found);
        }
    }
    m_popularItemsCache = rows.isEmpty() ? MenuItemView(index.store, 0, std::min<qsizetype>(store.size(), 12))
                                         : MenuItemView(index.store, rows);
    m_popularItemsGeneration = m_bootstrapGeneration;
    return m_popularItemsCache;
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

MenuItemView PosController::itemsToDisplay() const
{
    // Lower case with accents folded, on the query and on the index alike.
    const QString query = searchFold(m_searchQuery).trimmed();
    const CatalogIndex &catalogued = catalog();
    if (m_itemsToDisplayKey && m_itemsToDisplayKey->query == query
        && m_itemsToDisplayKey->category == m_selectedCategoryId && m_itemsToDisplayKey->generation == m_bootstrapGeneration)
        return m_itemsToDisplayCache;

    const MenuItemStore &store = *catalogued.store;
    MenuItemView view;
    if (!query.isEmpty()) {
        QList<int> found;
        // The query is folded and trimmed already, as MenuItem::matchesSearch would.
        if (query.contains(kSearchSeparator)) {
            for (int row = 0; row < int(store.size()); ++row) {
                if (store.at(row).matchesSearch(query))
                    found.append(row);
            }
        } else {
            const CatalogIndex &index = catalogSearchIndex();
            qsizetype from = 0;
            while (true) {
                const qsizetype at = index.searchText.indexOf(query, from);
                if (at < 0)
                    break;
                const auto next = std::upper_bound(index.starts.cbegin(), index.starts.cend(), at);
                found.append(int(next - index.starts.cbegin()) - 1);
                from = *next;
            }
        }
        // Everything matched: the whole menu, as without a search.
        view = found.size() == store.size() ? catalogued.all() : MenuItemView(catalogued.store, std::move(found));
    } else if (!m_selectedCategoryId) {
        view = catalogued.all();
    } else if (!store.categories().isEmpty()) {
        qsizetype chosen = 0;
        for (qsizetype c = 0; c < store.categories().size(); ++c) {
            if (store.categories().at(c).id == *m_selectedCategoryId) {
                chosen = c;
                break;
            }
        }
        view = MenuItemView(catalogued.store, store.categoryStart(chosen), store.categories().at(chosen).items.size());
    }
    m_itemsToDisplayCache = view;
    m_itemsToDisplayKey = ItemsViewKey{query, m_selectedCategoryId, m_bootstrapGeneration};
    return view;
}

bool PosController::menuItemsEmpty() const
{
    if (!m_searchQuery.trimmed().isEmpty())
        return itemsToDisplay().isEmpty();
    return itemsToDisplay().isEmpty() && !showPopularStrip();
}

// --- Indexes over the menu ---

const PosController::CatalogIndex &PosController::catalogSearchIndex() const
{
    CatalogIndex &index = catalog();
    if (index.searchBuilt)
        return index;
    const MenuItemStore &store = *index.store;
    const auto add = [&index](const QString &text) {
        index.searchText.append(searchFold(text));
        index.searchText.append(kSearchSeparator);
    };
    index.starts.reserve(store.size() + 1);
    for (const MenuCategory &category : store.categories()) {
        for (const MenuItem &item : category.items) {
            index.starts.append(index.searchText.size());
            add(item.name);
            if (item.barcode)
                add(*item.barcode);
            if (item.sku)
                add(*item.sku);
            for (const MenuTranslations::Text &t : item.translations.texts()) {
                if (t.field == u"name")
                    add(t.text);
            }
        }
    }
    index.starts.append(index.searchText.size());
    index.searchBuilt = true;
    return index;
}

const PosController::CatalogIndex &PosController::catalogBarcodeIndex() const
{
    CatalogIndex &index = catalog();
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
    int row = 0;
    for (const MenuCategory &category : index.store->categories()) {
        for (const MenuItem &item : category.items) {
            add(item.barcode, row, -1);
            add(item.sku, row, -1);
            for (int v = 0; v < int(item.variants.size()); ++v)
                add(item.variants.at(v).barcode, row, v);
            ++row;
        }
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
    const MenuItem &item = index.store->at(found.item);
    MenuBarcodeMatch match{item, std::nullopt};
    if (found.variant >= 0)
        match.variant = item.variants.at(found.variant);
    return match;
}
