#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <optional>

#include "models/cart.h"
#include "models/menu.h"

class PosController;

// Configures one item with variants or modifier groups: a variant, the
// options of each group within its limits, a note and a quantity; "Add to
// ticket" puts one line into the controller's cart.
class ModifierSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl CONSTANT)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(int notesNumber READ notesNumber CONSTANT)
    Q_PROPERTY(int quantityNumber READ quantityNumber CONSTANT)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(QString notesCounter READ notesCounter NOTIFY changed)
    Q_PROPERTY(int quantity READ quantity NOTIFY changed)
    Q_PROPERTY(QString unitPriceText READ unitPriceText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString unitTimesQuantityText READ unitTimesQuantityText NOTIFY changed)
    // Why these choices cannot be sold (a price below zero); empty when they can.
    Q_PROPERTY(QString priceRefusal READ priceRefusal NOTIFY changed)

public:
    static constexpr int notesMaxLength = 120;

    ModifierSheetState(MenuItem item, PosController *controller, QObject *parent = nullptr);

    QString name() const;
    QString description() const;
    QString imageUrl() const;
    // Each section: kind ("variant" or "group"), id, number, title, pill,
    // counter, counterMuted, single, cards [{id, label, price, chosen}].
    QVariantList sections() const;
    int notesNumber() const;
    int quantityNumber() const { return notesNumber() + 1; }
    QString notes() const { return m_notes; }
    void setNotes(const QString &text);
    QString notesCounter() const;
    int quantity() const { return m_quantity; }
    double unitPrice() const;
    QString unitPriceText() const;
    QString totalText() const;
    QString unitTimesQuantityText() const;
    QString priceRefusal() const;
    const std::optional<MenuVariant> &selectedVariant() const { return m_variant; }
    QList<ModifierOption> selectedFor(qint64 groupId) const;
    QString currency() const;

    Q_INVOKABLE void selectVariant(qint64 variantId);
    // Refuses (with the toast) a choice past the group's maximum.
    Q_INVOKABLE void toggleOption(qint64 groupId, qint64 optionId);
    Q_INVOKABLE void increment();
    Q_INVOKABLE void decrement();
    // The first group below its minimum, none when every group is satisfied.
    std::optional<MenuModifier> firstUnsatisfiedGroup() const;
    // Adds the line and answers true, or shows "Please choose …" and answers
    // false; a line priced below zero is not added and the sheet says why.
    Q_INVOKABLE bool addToCart();
    CartLine buildLine() const;

signals:
    void changed();
    void added();

private:
    QString languageCode() const;
    // A reload with another currency, or another language, shows at once.
    void onControllerChanged();

    MenuItem m_item;
    QPointer<PosController> m_controller;
    std::optional<MenuVariant> m_variant;
    QList<QPair<qint64, QList<ModifierOption>>> m_selections; // in the item's group order
    QString m_notes;
    int m_quantity = 1;
    QString m_shownCurrency;
};
