/*
 * Gives a menu's items as one numbered sequence without copying them out of their categories. The
 * store records where each category starts, and views select a range or picked rows of it. Views
 * share the store, so it lives as long as any of them.
 */
#include "models/menu_item_view.h"

#include <algorithm>

MenuItemStore::MenuItemStore(QList<MenuCategory> categories) : m_categories(std::move(categories))
{
    // Category sizes 2, 0, 3 give starts 0, 2, 2, 5. The final entry is the total, which size()
    // reads, so it is needed even without categories.
    m_starts.reserve(m_categories.size() + 1);
    qsizetype row = 0;
    for (const MenuCategory &category : std::as_const(m_categories)) {
        m_starts.append(row);
        row += category.items.size();
    }
    m_starts.append(row);
}

std::shared_ptr<const MenuItemStore> MenuItemStore::ofItems(QList<MenuItem> items)
{
    MenuCategory only;
    only.items = std::move(items);
    return std::make_shared<const MenuItemStore>(QList<MenuCategory>{std::move(only)});
}

const MenuItem &MenuItemStore::at(qsizetype row) const
{
    Q_ASSERT(row >= 0 && row < size());
    // The last category whose start is at or before the row; empty ones are passed over.
    const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), row);
    // With starts 0, 2, 2, 5, row 2 finds the 5 at index 3, hence category 2, item 0.
    const qsizetype category = (next - m_starts.cbegin()) - 1;
    return m_categories.at(category).items.at(row - m_starts.at(category));
}

MenuItemView::MenuItemView(QList<MenuItem> items)
{
    // Counted before the list is moved away.
    m_count = items.size();
    if (m_count > 0)
        m_store = MenuItemStore::ofItems(std::move(items));
}

MenuItemView::MenuItemView(std::shared_ptr<const MenuItemStore> store, qsizetype begin, qsizetype count)
    : m_store(std::move(store)), m_begin(begin), m_count(count)
{
    Q_ASSERT(count == 0 || (m_store && begin >= 0 && begin + count <= m_store->size()));
}

MenuItemView::MenuItemView(std::shared_ptr<const MenuItemStore> store, QList<int> rows)
    : m_store(std::move(store)), m_rows(std::move(rows)), m_picked(true)
{
}

bool MenuItemView::isSameView(const MenuItemView &other) const
{
    if (size() != other.size())
        return false;
    // Empty views are equal whatever their stores.
    if (isEmpty())
        return true;
    if (m_store != other.m_store || m_picked != other.m_picked)
        return false;
    // Shared rows spare the element comparison; for ranges the sizes already agree.
    return m_picked ? m_rows.isSharedWith(other.m_rows) || m_rows == other.m_rows : m_begin == other.m_begin;
}

QList<MenuItem> MenuItemView::toList() const
{
    QList<MenuItem> out;
    out.reserve(size());
    for (const MenuItem &item : *this)
        out.append(item);
    return out;
}
