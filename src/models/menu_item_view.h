#pragma once

#include <QList>

#include <iterator>
#include <memory>

#include "models/menu.h"

// Every item of a menu in menu order, read in place from the categories' own
// lists: item i of the menu is found through the categories' start rows.
class MenuItemStore
{
public:
    explicit MenuItemStore(QList<MenuCategory> categories);
    // A store of one list of items.
    static std::shared_ptr<const MenuItemStore> ofItems(QList<MenuItem> items);

    qsizetype size() const { return m_starts.last(); }
    const MenuItem &at(qsizetype row) const;
    const QList<MenuCategory> &categories() const { return m_categories; }
    // The menu row of the category's first item.
    qsizetype categoryStart(qsizetype category) const { return m_starts.at(category); }

private:
    QList<MenuCategory> m_categories;
    QList<qsizetype> m_starts; // one per category and the end
};

// Some of a menu's items: positions in one shared store, never copies of the
// items. Copying a view shares its store and rows.
class MenuItemView
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MenuItem;
        using difference_type = qsizetype;
        using pointer = const MenuItem *;
        using reference = const MenuItem &;

        const_iterator() = default;
        const_iterator(const MenuItemView *view, qsizetype at) : m_view(view), m_at(at) {}
        reference operator*() const { return m_view->at(m_at); }
        pointer operator->() const { return &m_view->at(m_at); }
        reference operator[](difference_type n) const { return m_view->at(m_at + n); }
        const_iterator &operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator &operator--() { --m_at; return *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        const_iterator &operator+=(difference_type n) { m_at += n; return *this; }
        const_iterator &operator-=(difference_type n) { m_at -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.m_at <=> b.m_at; }

    private:
        const MenuItemView *m_view = nullptr;
        qsizetype m_at = 0;
    };

    MenuItemView() = default;
    // A list of its own, as one view.
    MenuItemView(QList<MenuItem> items);
    // The store's rows [begin, begin + count).
    MenuItemView(std::shared_ptr<const MenuItemStore> store, qsizetype begin, qsizetype count);
    // The store's rows at these positions, in this order.
    MenuItemView(std::shared_ptr<const MenuItemStore> store, QList<int> rows);

    qsizetype size() const { return m_picked ? m_rows.size() : m_count; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    const MenuItem &at(qsizetype i) const { return m_store->at(storeRow(i)); }
    const MenuItem &operator[](qsizetype i) const { return at(i); }
    const MenuItem &first() const { return at(0); }
    const MenuItem &last() const { return at(size() - 1); }
    // The item's row in the store.
    qsizetype storeRow(qsizetype i) const { return m_picked ? m_rows.at(i) : m_begin + i; }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Same store and same rows, found without comparing any item.
    bool isSameView(const MenuItemView &other) const;

    // The items as a list of their own (copies).
    QList<MenuItem> toList() const;
    operator QList<MenuItem>() const { return toList(); }

private:
    std::shared_ptr<const MenuItemStore> m_store;
    QList<int> m_rows;
    qsizetype m_begin = 0;
    qsizetype m_count = 0;
    bool m_picked = false;
};
