#pragma once

#include <QSet>
#include <QVariantList>

#include "screens/cart/pos_row_model.h"
#include "screens/waiter/waiter_floor_rules.h"
#include "screens/waiter/waiter_screen_state.h"

// The Orders tab: the floor orders sorted by urgency, counted per filter,
// filtered and searched, each as the card's content; expanded and collapsed
// by hand; add more, mark served and the bill through the controller.
class WaiterOrdersState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString filter READ filterName NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool hasOrders READ hasOrders NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // The same cards as rows {card} keyed by order, updated in place, so a
    // refresh keeps the delegates and the scroll, and cards keep their places
    // while the list is held.
    Q_PROPERTY(QObject *cardModel READ cardModel CONSTANT)
    Q_PROPERTY(bool canClearFilters READ canClearFilters NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    using BillOpener = std::function<QCoro::Task<void>(std::optional<QJsonObject>, qint64, QString)>;

    explicit WaiterOrdersState(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    waiter::OrdersFilter filter() const { return m_filter; }
    QString filterName() const;
    QString summary() const;
    bool hasOrders() const;
    QVariantList chips() const;
    QList<QJsonObject> shownOrders() const;
    QVariantList cards() const;
    QObject *cardModel() { return &m_cardModel; }
    bool canClearFilters() const { return m_filter != waiter::OrdersFilter::all || !m_query.trimmed().isEmpty(); }
    bool loading() const;
    bool isExpanded(std::optional<qint64> orderId, const waiter::PipelineCounts &counts) const;
    // The content of one card (also for the gallery).
    QVariantMap cardFor(const QJsonObject &order) const;

    Q_INVOKABLE void setFilter(const QString &name);
    Q_INVOKABLE void tapAll();
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void toggleExpanded(qint64 orderId);
    Q_INVOKABLE void refresh();
    // By the order's id as the card carries it.
    Q_INVOKABLE void addMore(const QVariantMap &order);
    Q_INVOKABLE void markServed(const QVariantMap &order, const QVariant &kitchenTicketId);
    Q_INVOKABLE void openBill(const QVariantMap &order);
    Q_INVOKABLE void clearBill(const QVariantMap &order);

    QCoro::Task<void> addMoreAsync(QJsonObject order);
    QCoro::Task<void> markServedAsync(QJsonObject order, std::optional<qint64> kitchenTicketId);
    QCoro::Task<void> clearBillAsync(QJsonObject order);
    void setBillOpener(BillOpener opener) { m_billOpener = std::move(opener); }

signals:
    void openOrderEntry();
    void searchCleared();

private:
    QList<QJsonObject> sorted() const;
    void updateCardModel();

    QString m_query;
    waiter::OrdersFilter m_filter = waiter::OrdersFilter::all;
    QSet<qint64> m_expandedByHand;
    QSet<qint64> m_collapsedByHand;
    BillOpener m_billOpener;
    PosRowModel m_cardModel{{QStringLiteral("card")}, PosRowModel::byField(QStringLiteral("key"))};
};
