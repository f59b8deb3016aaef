#pragma once

#include <QVariantList>

#include "screens/cart/pos_row_model.h"

// The ticket cards of one list, rows {entry, ticketKey} keyed by ticket: a
// new list of entries moves, inserts, removes and updates rows instead of
// resetting, so a card keeps its state (expanded, printing) and the list its
// scroll position across polls; while the list is held, cards keep their places.
class KitchenEntryModel : public PosRowModel
{
    Q_OBJECT

public:
    explicit KitchenEntryModel(QObject *parent = nullptr);

    // Each entry carries "ticketKey"; keys are unique within a list.
    void setEntries(const QVariantList &entries);
    QVariantList entries() const;
};
