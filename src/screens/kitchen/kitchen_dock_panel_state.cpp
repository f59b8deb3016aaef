/*
 * Flattens the kitchen's lanes into one filtered list of ticket cards and decides which empty
 * state applies. rebuild() starts afresh each time: it reads lanes, sort and channel filter from
 * the controller, has the base class make an entry of each matching ticket and hands the list to
 * the row model. Opening the full display asks the host to close the panel, then stores the dock
 * state and switches the work mode; both of these steps can be replaced through Neighbours.
 */
#include "screens/kitchen/kitchen_dock_panel_state.h"

#include "l10n/pos_translation_store.h"
#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/kitchen/kitchen_theme.h"
#include "services/kitchen_dock_storage.h"
#include "utils/kitchen_board.h"

KitchenDockPanelState::KitchenDockPanelState(QObject *parent)
    : KitchenCardHost(parent), m_model(new KitchenEntryModel(this))
{
    // setNeighbours replaces the whole struct, so a caller that leaves persistDockOpen unset drops
    // this default and the dock state is not stored.
    m_neighbours.persistDockOpen = [](qint64 branchId, bool open) {
        return KitchenDockStorage::persistOpen(branchId, open);
    };
}

void KitchenDockPanelState::setCompact(bool on)
{
    if (on == m_compact)
        return;
    m_compact = on;
    emit changed();
}

QString KitchenDockPanelState::filteredEmptyText() const
{
    const std::optional<QString> filter = controller() ? controller()->channelFilter() : std::nullopt;
    // The channel's own name, not the chip's: "pickup" reads Pickup here.
    const QString label = filter ? kitchenChannelLabel(*filter) : QString();
    // With no filter, or a channel without a name, the label is empty and the general text is
    // used, so the sentence never shows a gap.
    if (!label.isEmpty())
        return kitchenText("kitchenDockChannelEmpty", "No {channel} tickets", {{QStringLiteral("channel"), label}});
    return kitchenText("kitchenDockFilterEmpty", "No matching orders");
}

QVariantMap KitchenDockPanelState::texts() const
{
    return {
        {QStringLiteral("title"), kitchenText("kitchenDockTitle", "Kitchen")},
        {QStringLiteral("refresh"), kitchenText("kitchenRefresh", "Refresh")},
        {QStringLiteral("fullDisplay"), kitchenText("kitchenOpenFullBoard", "Full display")},
        {QStringLiteral("close"), kitchenText("kitchenDockClose", "Close panel")},
        {QStringLiteral("allClear"), kitchenText("kitchenNoOrders", "All clear")},
        {QStringLiteral("emptyHint"), kitchenText("kitchenDockEmptyHint", "Orders appear after payment or Send to Kitchen.")},
    };
}

void KitchenDockPanelState::rebuild()
{
    m_entries.clear();
    const KitchenController *c = controller();
    // Without a controller the model is emptied too, so no card of a former controller stays in
    // the list.
    if (!c) {
        m_emptyKind = QStringLiteral("empty");
        m_model->setEntries({});
        return;
    }
    const QList<KitchenDockEntry> all = kitchenDockEntries(c->lanes(), c->queueRequired(), c->ticketSort());
    const std::optional<QString> filter = c->channelFilter();
    // One clock reading for the whole pass, so all cards are measured against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const KitchenDockEntry &entry : all) {
        if (!filter || kitchenOrderMatchesChannel(entry.order, filter))
            m_entries << entryFor(entry.order, entry.lane, now);
    }
    m_model->setEntries(m_entries);
    // The unfiltered list decides first: no tickets at all give "empty" even with a filter set,
    // while five tickets of which none match give "filtered".
    m_emptyKind = all.isEmpty() ? QStringLiteral("empty") : m_entries.isEmpty() ? QStringLiteral("filtered") : QString();
}

void KitchenDockPanelState::openFullDisplay() { runDetached(openFullDisplayAsync()); }

QCoro::Task<void> KitchenDockPanelState::openFullDisplayAsync()
{
    if (!posController() || !posController()->canUseKitchen())
        co_return;
    const std::optional<qint64> branchId =
        posController()->session() ? std::optional<qint64>(posController()->session()->branchId) : std::nullopt;
    // Kept before the close: the panel may be gone once it ran.
    const Neighbours neighbours = m_neighbours;
    // Guarded, because the controller may be destroyed while the first co_await is suspended; the
    // switch is then skipped.
    QPointer<PosController> pos = posController();
    // From here on only locals may be used, as the panel and its members may be gone.
    emit closeRequested();
    // Stored as open although the panel is closing. If this throws, the work mode is not switched.
    if (branchId && neighbours.persistDockOpen)
        co_await neighbours.persistDockOpen(*branchId, true);
    if (neighbours.switchWorkMode)
        co_await neighbours.switchWorkMode(PosWorkMode::kitchen);
    else if (pos)
        co_await pos->switchWorkMode(PosWorkMode::kitchen);
}
