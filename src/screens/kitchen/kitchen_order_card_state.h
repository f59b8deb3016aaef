#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#include "models/kitchen_models.h"
#include "screens/kitchen/kitchen_theme.h"

class KitchenCardHost;

// One kitchen ticket card: from the host's entry (ticket, lane, labels) it
// derives everything the card shows in its look (board, panel, dock, dock
// split-compact), keeps whether the items are expanded and whether its KOT
// print runs, and sends its buttons to the host.
class KitchenOrderCardState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap entry READ entry WRITE setEntry NOTIFY inputsChanged)
    Q_PROPERTY(QString density READ densityName WRITE setDensityName NOTIFY inputsChanged)
    Q_PROPERTY(bool splitCompact READ splitCompactInput WRITE setSplitCompact NOTIFY inputsChanged)
    Q_PROPERTY(QObject *host READ hostObject WRITE setHostObject NOTIFY inputsChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool printing READ printing NOTIFY changed)
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)

public:
    explicit KitchenOrderCardState(QObject *parent = nullptr);
    ~KitchenOrderCardState() override;

    QVariantMap entry() const { return m_entry; }
    void setEntry(const QVariantMap &entry);
    QString densityName() const;
    void setDensityName(const QString &name);
    KitchenCardDensity density() const { return m_density; }
    void setDensity(KitchenCardDensity density);
    bool splitCompactInput() const { return m_splitCompact; }
    void setSplitCompact(bool on);
    QObject *hostObject() const;
    void setHostObject(QObject *host);

    bool expanded() const { return m_expanded; }
    bool printing() const { return m_printing; }
    QVariantMap view() const { return m_view; }

    // Split-compact only in the dock look.
    bool isSplitCompact() const { return m_splitCompact && m_density == KitchenCardDensity::dock; }
    // Item rows shown: all when expanded, else 5 (board), 3 (panel, dock), none (split-compact).
    int rowsShown() const;

    // "a, b +n": the first two non-empty item names and the count of the rest.
    static QString previewLine(const QList<KitchenBoardItem> &items);

    Q_INVOKABLE void toggleExpanded();
    Q_INVOKABLE void primary();
    Q_INVOKABLE void alternate();
    Q_INVOKABLE void moveToReady();
    Q_INVOKABLE void bump();
    // A tap on a row; rows with id 0 or a cancelled status do nothing.
    Q_INVOKABLE void tapItem(qint64 itemId);
    Q_INVOKABLE void serveItem(qint64 itemId);
    Q_INVOKABLE void printKot();

signals:
    void inputsChanged();
    void changed();

private:
    void recompute();
    // A host remembers which tickets are open; a card without one keeps its own.
    void followHostExpanded();
    QVariantMap rowFor(const KitchenBoardItem &item, const QColor &accent) const;
    const KitchenBoardItem *actionableItem(qint64 itemId) const;
    QString entryText(const char *key) const;

    QVariantMap m_entry;
    std::optional<KitchenBoardOrder> m_order;
    KitchenCardDensity m_density = KitchenCardDensity::board;
    bool m_splitCompact = false;
    QPointer<KitchenCardHost> m_host;
    bool m_expanded = false; // kept by the host too, when there is one
    bool m_printing = false;
    QVariantMap m_view;
    // Cleared on destruction, so a print that ends later leaves nothing behind.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
