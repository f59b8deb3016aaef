/*
 * Turns the menu's items and the ticket's quantities into rows that QML cards read by role. Items,
 * presentation and cart arrive through separate setters, which compare the new values with the
 * held ones and signal as little as they can. Card texts are worked out on each read, not stored.
 * The row ids are kept beside the items, and the two must stay in step.
 */
#include "screens/register/catalog/pos_catalog_grid_model.h"

#include <algorithm>

#include "screens/register/catalog/pos_menu_item_card_rules.h"

namespace {

// What a simple line shows on the card: it is there, and its quantity.
bool sameSimpleLine(const CartLine *a, const CartLine *b)
{
    // With one side missing, only "both missing" counts as the same, so a line that appears or
    // disappears is a change.
    if (!a || !b)
        return a == b;
    return a->cartIdentity == b->cartIdentity && a->quantity == b->quantity;
}

} // namespace

PosCatalogGridModel::PosCatalogGridModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int PosCatalogGridModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QHash<int, QByteArray> PosCatalogGridModel::roleNames() const
{
    return {
        {ItemIdRole, "itemId"},
        {NameRole, "name"},
        {VariantNamesRole, "variantNames"},
        {HasVariantsRole, "hasVariants"},
        {HasOptionsRole, "hasOptions"},
        {PricePrefixRole, "pricePrefix"},
        {PriceAmountRole, "priceAmount"},
        {InitialsRole, "initials"},
        {PastelRole, "pastel"},
        {PhotoUrlRole, "photoUrl"},
        {ItemTypeRole, "itemType"},
        {UnavailableRole, "unavailable"},
        {OutsideScheduleRole, "outsideSchedule"},
        {CartQuantityRole, "cartQuantity"},
        {ShowStepperRole, "showStepper"},
    };
}

QVariant PosCatalogGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return {};
    const MenuItem &item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole: return item.id;
    case NameRole: return item.localizedName(m_languageCode);
    case VariantNamesRole: return PosMenuCard::variantNames(item);
    case HasVariantsRole: return !item.variants.isEmpty();
    case HasOptionsRole: return item.hasOptions();
    case PricePrefixRole: return PosMenuCard::priceText(item, m_currencyCode).prefix;
    case PriceAmountRole: return PosMenuCard::priceText(item, m_currencyCode).amount;
    case InitialsRole: return PosMenuCard::initials(item.localizedName(m_languageCode));
    case PastelRole: return PosMenuCard::pastelFill(item.id);
    case PhotoUrlRole: return PosMenuCard::photoUrl(item, m_serverUrl).value_or(QString());
    case ItemTypeRole: return item.itemType.value_or(QString());
    case UnavailableRole: return item.isManuallyUnavailable();
    case OutsideScheduleRole: return item.isOutsideSchedule();
    case CartQuantityRole: return m_quantities.value(item.id);
    // An item with a quantity but no simple line shows its count without a stepper.
    case ShowStepperRole: return m_quantities.value(item.id) > 0 && m_simpleLines.contains(item.id);
    default: return {};
    }
}

void PosCatalogGridModel::setItems(const MenuItemView &items)
{
    if (items.isSameView(m_items))
        return;
    // A reloaded menu with the same items in the same order (the refresh after
    // a sale, a shift or the menu editor) updates the cards in place: a card
    // rebuilt under a finger loses the tap it was taking.
    if (items.size() == m_items.size() && !items.isEmpty()) {
        bool sameIds = true;
        // The sizes are equal here, so m_ids, which still describes the old rows, can be read at
        // each new row. The loop stops at the first difference.
        for (qsizetype row = 0; row < items.size() && sameIds; ++row)
            sameIds = items.at(row).id == m_ids.at(row);
        if (sameIds) {
            m_items = items;
            // Without a role list every role counts as changed, so the cards read all their values
            // again. m_ids needs no update, as the ids just matched.
            emit dataChanged(index(0), index(int(m_items.size()) - 1));
            return;
        }
    }
    // Must be worked out before m_items is replaced; afterwards the sizes would be equal and
    // countChanged() would never be emitted.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = items;
    // Filled inside the reset, so items and ids agree again before views read the new rows.
    m_ids.resize(items.size());
    for (qsizetype row = 0; row < items.size(); ++row)
        m_ids[row] = items.at(row).id;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void PosCatalogGridModel::setPresentation(const QString &currencyCode, const std::optional<QString> &serverUrl,
                                          const QString &languageCode)
{
    if (currencyCode == m_currencyCode && serverUrl == m_serverUrl && languageCode == m_languageCode)
        return;
    m_currencyCode = currencyCode;
    m_serverUrl = serverUrl;
    m_languageCode = languageCode;
    // Names just the roles that data() derives from these three values: currency for the price,
    // language for name and initials, server for the photo. An empty model has no valid index to
    // signal.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(int(m_items.size()) - 1),
                         {NameRole, PricePrefixRole, PriceAmountRole, InitialsRole, PhotoUrlRole});
}

void PosCatalogGridModel::setCart(const QHash<qint64, qint64> &quantities, const QHash<qint64, CartLine> &simpleLines)
{
    // Both maps hold only the items on the ticket, so the comparison costs
    // the ticket's size, never the menu's.
    QList<qint64> touched;
    // A missing id reads as 0, so an item that left the ticket is caught here: 2 before and absent
    // now compares 0 with 2.
    for (auto it = m_quantities.cbegin(); it != m_quantities.cend(); ++it) {
        if (quantities.value(it.key()) != it.value())
            touched << it.key();
    }
    for (auto it = quantities.cbegin(); it != quantities.cend(); ++it) {
        // Ids held before were compared above, so this finds the new ones. A new entry of 0 looks
        // the same on the card as no entry and is skipped.
        if (!m_quantities.contains(it.key()) && it.value() != 0)
            touched << it.key();
    }
    const auto lineOf = [](const QHash<qint64, CartLine> &lines, qint64 id) -> const CartLine * {
        const auto found = lines.constFind(id);
        return found == lines.cend() ? nullptr : &found.value();
    };
    for (auto it = m_simpleLines.cbegin(); it != m_simpleLines.cend(); ++it) {
        if (!sameSimpleLine(&it.value(), lineOf(simpleLines, it.key())))
            touched << it.key();
    }
    for (auto it = simpleLines.cbegin(); it != simpleLines.cend(); ++it) {
        if (!m_simpleLines.contains(it.key()))
            touched << it.key();
    }
    // Stored even when nothing was touched: simpleLineAt() hands out the whole line, and the
    // comparison above covers only its identity and quantity.
    m_quantities = quantities;
    m_simpleLines = simpleLines;
    if (touched.isEmpty())
        return;
    // An id can be noted twice, for its quantity and for its line: 7, 3, 7 becomes 3, 7. The
    // binary search below also needs the sorted order.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    static const QList<int> roles{CartQuantityRole, ShowStepperRole};
    for (int row = 0; row < int(m_ids.size()); ++row) {
        if (std::binary_search(touched.cbegin(), touched.cend(), m_ids.at(row)))
            emit dataChanged(index(row), index(row), roles);
    }
}

std::optional<MenuItem> PosCatalogGridModel::itemAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return std::nullopt;
    // Returned by value, so the caller's item outlives the next setItems().
    return m_items.at(row);
}

std::optional<CartLine> PosCatalogGridModel::simpleLineAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return std::nullopt;
    // A row in range still gives nothing when its item has no simple line on the ticket.
    const auto found = m_simpleLines.constFind(m_items.at(row).id);
    if (found == m_simpleLines.cend())
        return std::nullopt;
    return *found;
}

qint64 PosCatalogGridModel::quantityAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return 0;
    return m_quantities.value(m_items.at(row).id);
}
