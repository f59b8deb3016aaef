#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "models/menu.h"

struct CartLine
{
    MenuItem item;
    std::optional<MenuVariant> variant;
    QList<ModifierOption> modifiers; // the chosen options
    qint64 quantity = 1;
    std::optional<QString> notes;
    // The register cart's handle on this line: the cart gives every line it
    // stores a fresh value and finds lines by it, so a plain copy names the
    // same line until the cart replaces it; copyWith() starts with 0, the
    // value of a line never stored in a cart.
    quint64 cartIdentity = 0;

    // Not rounded: the totals arithmetic rounds.
    double unitPrice() const;
    double lineTotal() const;

    QString displayNameFor(const QString &languageCode) const;
    QString displayName() const;
    // The chosen options' names, in order, joined by ", ".
    QString optionNames() const;

    // Item, variant and options are always kept.
    CartLine copyWith(std::optional<qint64> quantity = std::nullopt,
                      std::optional<QString> notes = std::nullopt,
                      bool clearNotes = false) const;

    // One entry of an order's "items"; prices are never sent, the server prices.
    QJsonObject toOrderJson() const;

    // Whether a line being added merges into this one: same item, variant,
    // option ids (order ignored) and notes (none counts as empty).
    bool sameLineAs(const CartLine &other) const;
};

// A ticket line whose unit price moved since the cashier last saw it.
struct CartPriceChange
{
    quint64 cartIdentity = 0; // the line in the cart
    QString name;
    qint64 quantity = 1;
    double before = 0.0;
    double after = 0.0;
};

// A whole-cart discount.
struct CartDiscount
{
    QString type; // "percent" or "amount"
    double value = 0.0; // greater than 0
    std::optional<QString> reason; // trimmed, never blank

    static std::optional<CartDiscount> tryParse(const QJsonObject &object);

    // The discount on the subtotal, in cents.
    double amountFor(double subtotal) const;
    QJsonObject toApiJson() const;
};
