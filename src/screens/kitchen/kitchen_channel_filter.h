#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "models/kitchen_models.h"

// The KOT filter chips' vocabulary (the keys of KitchenKotFilterOrder) and
// the ticket sort options. Labels here are the chips' own: "Dine In" and
// "Take away", where the card's order-type chip reads "Dine in" and "Takeaway".
QString kitchenKotFilterLabel(const QString &key);
QColor kitchenKotFilterColor(const QString &key);
QString kitchenKotFilterIcon(const QString &key);
QString kitchenKotFilterDescription(const QString &key);

struct KitchenSortOption
{
    KitchenTicketSort sort = KitchenTicketSort::priority;
    QString label;
    QColor color;
};

// Oldest, Newest, Priority.
QList<KitchenSortOption> kitchenSortOptions();
// The option of a sort (the first that matches).
KitchenSortOption kitchenSortOption(KitchenTicketSort sort);
