#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "models/cart.h"
#include "models/menu.h"
#include "models/menu_item_view.h"

// The catalog's item list for a QML grid or strip. A new list resets the
// model; a cart change signals only the quantity roles of the items whose
// quantity or simple line changed.
class PosCatalogGridModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        VariantNamesRole,
        HasVariantsRole,
        HasOptionsRole,
        PricePrefixRole,
        PriceAmountRole,
        InitialsRole,
        PastelRole,
        PhotoUrlRole, // "" unless http(s)
        ItemTypeRole,
        UnavailableRole,
        OutsideScheduleRole,
        // The cart's part:
        CartQuantityRole,
        ShowStepperRole,
    };

    explicit PosCatalogGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_items.size()); }

    // The same view (same store and rows) changes nothing.
    void setItems(const MenuItemView &items);
    const MenuItemView &items() const { return m_items; }
    // Values every row reads.
    void setPresentation(const QString &currencyCode, const std::optional<QString> &serverUrl,
                         const QString &languageCode);
    void setCart(const QHash<qint64, qint64> &quantities, const QHash<qint64, CartLine> &simpleLines);

    std::optional<MenuItem> itemAt(int row) const;
    std::optional<CartLine> simpleLineAt(int row) const;
    qint64 quantityAt(int row) const;

signals:
    void countChanged();

private:
    MenuItemView m_items;
    // The rows' item ids side by side: finding the rows of a cart change scans
    // these few bytes instead of the items (an id can repeat across categories).
    QList<qint64> m_ids;
    QHash<qint64, qint64> m_quantities;
    QHash<qint64, CartLine> m_simpleLines;
    QString m_currencyCode = QStringLiteral("USD");
    std::optional<QString> m_serverUrl;
    QString m_languageCode;
};
