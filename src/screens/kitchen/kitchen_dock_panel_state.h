#pragma once

#include <QCoroTask>
#include <QVariantList>

#include <functional>

#include "models/venue.h"
#include "screens/kitchen/kitchen_card_host.h"
#include "screens/kitchen/kitchen_entry_model.h"

class PosController;

// The kitchen panel inside the register: every lane's tickets in one list
// sorted by the kitchen's ticket sort and filtered by the channel chip, with
// its empty, filtered-empty and error states, a refresh, a close and the
// switch to the full kitchen display.
class KitchenDockPanelState : public KitchenCardHost
{
    Q_OBJECT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(QObject *entryModel READ entryModel CONSTANT)
    Q_PROPERTY(QString emptyKind READ emptyKind NOTIFY changed)
    Q_PROPERTY(QString filteredEmptyText READ filteredEmptyText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    struct Neighbours
    {
        std::function<QCoro::Task<void>(qint64 branchId, bool open)> persistDockOpen;
        // Unset: the register controller's own.
        std::function<QCoro::Task<void>(PosWorkMode mode)> switchWorkMode;
    };

    explicit KitchenDockPanelState(QObject *parent = nullptr);

    void setNeighbours(Neighbours neighbours) { m_neighbours = std::move(neighbours); }

    bool compact() const { return m_compact; }
    void setCompact(bool on);
    QVariantList entries() const { return m_entries; }
    QObject *entryModel() const { return m_model; }
    // "" (tickets shown), "empty" (no tickets at all) or "filtered".
    QString emptyKind() const { return m_emptyKind; }
    QString filteredEmptyText() const;
    QVariantMap texts() const;

    Q_INVOKABLE void close() { emit closeRequested(); }
    Q_INVOKABLE void openFullDisplay();
    QCoro::Task<void> openFullDisplayAsync();

signals:
    // The host removes the panel (hides the dock, dismisses the overlay or sheet).
    void closeRequested();

protected:
    void rebuild() override;

private:
    Neighbours m_neighbours;
    bool m_compact = true;
    QVariantList m_entries;
    KitchenEntryModel *m_model = nullptr;
    QString m_emptyKind = QStringLiteral("empty");
};
