/*
 * Builds the chip and option maps of a kitchen filter bar and passes the user's picks on to the
 * kitchen controller. The kitchen controller, the register controller and the filter order all
 * report to onChanged, which emits changed() so that the maps are read again. The maps are made on
 * each call, and a pick is not recorded here: it shows once the controller holds it. onChanged
 * also drops a delivery filter where delivery is not offered.
 */
#include "screens/kitchen/kitchen_filter_state.h"

#include <QDebug>

#include "l10n/pos_translation_store.h"
#include "screens/kitchen/kitchen_theme.h"
#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "providers/pos_controller.h"
#include "screens/kitchen/kitchen_channel_filter.h"
#include "screens/kitchen/kitchen_shell_state.h"
#include "theme/pos_theme.h"
#include "utils/kitchen_board.h"

#include <algorithm>

namespace {

const QColor stationTeal = QColor::fromRgba(0xFF00796B);

// Returns the part the chip maps have in common; callers insert their label and other values into
// it.
QVariantMap chipColours(const QColor &color, bool selected)
{
    // A selected chip is filled, so its colour is deepened to carry a white label.
    const PosTintedChip chip = posTintedChip(selected ? posFillFor(color) : color, selected);
    return {{QStringLiteral("fill"), chip.background},
            {QStringLiteral("border"), chip.border},
            {QStringLiteral("ink"), chip.foreground}};
}


} // namespace

KitchenFilterState::KitchenFilterState(QObject *parent) : QObject(parent)
{
    // A theme change can alter colours but not whether delivery is offered, so it goes straight to
    // changed(), past the check in onChanged.
    connect(PosTheme::instance(), &PosTheme::changed, this, &KitchenFilterState::changed);
}

void KitchenFilterState::setController(KitchenController *controller)
{
    if (m_controller == controller)
        return;
    // Without this the former controller's signals would still arrive here after the switch.
    disconnect(m_controllerConnection);
    m_controller = controller;
    if (controller)
        m_controllerConnection = connect(controller, &KitchenController::changed, this, &KitchenFilterState::onChanged);
    // The new source has not signalled yet, so the views are told here. This also runs for null,
    // where the getters fall back to defaults such as the priority sort.
    onChanged();
}

void KitchenFilterState::setFilterOrder(KitchenKotFilterOrder *order)
{
    if (m_order == order)
        return;
    disconnect(m_orderConnection);
    m_order = order;
    if (order)
        m_orderConnection = connect(order, &KitchenKotFilterOrder::changed, this, &KitchenFilterState::onChanged);
    onChanged();
}

void KitchenFilterState::setPosController(PosController *controller)
{
    if (m_pos == controller)
        return;
    disconnect(m_posConnection);
    m_pos = controller;
    if (controller)
        m_posConnection = connect(controller, &PosController::changed, this, &KitchenFilterState::onChanged);
    onChanged();
}

QObject *KitchenFilterState::controllerObject() const { return m_controller; }
// An object of another type casts to null, and so clears the controller just as null does.
void KitchenFilterState::setControllerObject(QObject *object) { setController(qobject_cast<KitchenController *>(object)); }
QObject *KitchenFilterState::filterOrderObject() const { return m_order; }
void KitchenFilterState::setFilterOrderObject(QObject *object)
{
    setFilterOrder(qobject_cast<KitchenKotFilterOrder *>(object));
}
QObject *KitchenFilterState::posControllerObject() const { return m_pos; }
void KitchenFilterState::setPosControllerObject(QObject *object) { setPosController(qobject_cast<PosController *>(object)); }

bool KitchenFilterState::deliveryAllowed() const
{
    // Until a register and its bootstrap are there, delivery counts as allowed, so a delivery
    // filter is not dropped while they are still loading.
    if (!m_pos || !m_pos->bootstrap() || m_pos->bootstrap()->allowsPosDelivery())
        return true;
    // A register without delivery still cooks marketplace deliveries: their chip stays.
    if (!m_controller)
        return false;
    const QList<KitchenBoardOrder> tickets = m_controller->allActiveOrders();
    // One active delivery ticket is enough to keep the chip. When the last one is gone, the chip
    // goes too and onChanged clears a filter still set to it.
    return std::any_of(tickets.begin(), tickets.end(),
                       [](const KitchenBoardOrder &order) { return kitchenOrderTypeKey(order) == u"delivery"; });
}

QStringList KitchenFilterState::visibleKeys() const
{
    QStringList keys = m_order ? m_order->orderedKeys() : KitchenKotFilterOrder::defaultOrder();
    // Only this copy loses the key; the order object keeps it, so delivery returns to its own
    // place when it is allowed again.
    if (!deliveryAllowed())
        keys.removeAll(QStringLiteral("delivery"));
    return keys;
}

void KitchenFilterState::onChanged()
{
    // A "delivery" filter left over where delivery is not offered: back to all
    // tickets once this turn is over (the chip is not shown to undo it).
    if (m_controller && !m_clearPending && !deliveryAllowed() &&
        m_controller->channelFilter() == QStringLiteral("delivery")) {
        // Raised before queueing, so further signals in the same turn do not queue a second call.
        m_clearPending = true;
        QPointer<KitchenFilterState> self(this);
        // Queued, because this may be running inside the controller's own changed signal, where
        // changing its filter would nest one change in another.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                // Lowered whatever the check below finds, so a later leftover filter can queue a
                // new call.
                self->m_clearPending = false;
                // Tested again, as a delivery ticket may have come in or another chip been picked
                // since the call was queued.
                if (self->m_controller && !self->deliveryAllowed() &&
                    self->m_controller->channelFilter() == QStringLiteral("delivery"))
                    self->m_controller->setChannelFilter(std::nullopt);
            },
            Qt::QueuedConnection);
    }
    emit changed();
}

QVariantList KitchenFilterState::chips() const
{
    // Fetched once, so the counts of all chips come from the same set of tickets.
    const QList<KitchenBoardOrder> tickets = m_controller ? m_controller->allActiveOrders() : QList<KitchenBoardOrder>();
    const std::optional<QString> selected = m_controller ? m_controller->channelFilter() : std::nullopt;
    QVariantList list;
    for (const QString &key : visibleKeys()) {
        // Both no filter and a stored "all" mark the "all" chip. For the others, an unset filter
        // compares unequal to every key.
        const bool isSelected = key == u"all" ? (!selected || *selected == u"all") : selected == key;
        const qsizetype count = kitchenKotFilterCount(tickets, key);
        QVariantMap chip = chipColours(kitchenKotFilterColor(key), isSelected);
        chip.insert(QStringLiteral("key"), key);
        chip.insert(QStringLiteral("label"), kitchenKotFilterLabel(key));
        // A count of 0 becomes empty text, so the chip shows no number.
        chip.insert(QStringLiteral("count"), count > 0 ? QString::number(count) : QString());
        chip.insert(QStringLiteral("selected"), isSelected);
        list << chip;
    }
    return list;
}

QVariantMap KitchenFilterState::sortChip() const
{
    const KitchenSortOption option =
        kitchenSortOption(m_controller ? m_controller->ticketSort() : KitchenTicketSort::priority);
    // Drawn as selected in every case, since some sort is always in force.
    QVariantMap chip = chipColours(option.color, true);
    chip.insert(QStringLiteral("label"), option.label);
    chip.insert(QStringLiteral("dot"), posOnColor(option.color));
    chip.insert(QStringLiteral("tooltip"), kitchenText("kitchenSortLabel", "Sort"));
    return chip;
}

QVariantList KitchenFilterState::sortOptions() const
{
    const KitchenTicketSort current = m_controller ? m_controller->ticketSort() : KitchenTicketSort::priority;
    QVariantList list;
    for (const KitchenSortOption &option : kitchenSortOptions()) {
        // The value is the sort's name, which selectSort turns back into a sort through
        // ticketSortFromName.
        list << QVariantMap{{QStringLiteral("value"), KitchenController::ticketSortNameOf(option.sort)},
                            {QStringLiteral("label"), option.label},
                            {QStringLiteral("color"), option.color},
                            {QStringLiteral("selected"), option.sort == current}};
    }
    return list;
}

// Also the guard for stationChip and stationOptions: they reach through the controller and its
// bootstrap only after this returned true.
bool KitchenFilterState::showStations() const
{
    return m_controller && m_controller->bootstrap() && !m_controller->bootstrap()->kitchens.isEmpty();
}

QVariantMap KitchenFilterState::stationChip() const
{
    // Stays empty when no station is set, but also when the set id is not among the bootstrap's
    // kitchens; the chip then reads "Station" and looks unselected.
    std::optional<KitchenStation> current;
    if (showStations() && m_controller->kitchenFilter()) {
        for (const KitchenStation &station : m_controller->bootstrap()->kitchens) {
            if (station.id == *m_controller->kitchenFilter()) {
                current = station;
                break;
            }
        }
    }
    const QColor color = current ? stationTeal : PosTheme::ink();
    QVariantMap chip = chipColours(color, current.has_value());
    chip.insert(QStringLiteral("label"), current ? current->label() : kitchenText("kitchenStationLabel", "Station"));
    chip.insert(QStringLiteral("dot"), current ? posOnColor(color) : color);
    chip.insert(QStringLiteral("tooltip"), kitchenText("kitchenStationLabel", "Station"));
    return chip;
}

QVariantList KitchenFilterState::stationOptions() const
{
    if (!showStations())
        return {};
    const std::optional<qint64> selected = m_controller->kitchenFilter();
    // The first row stands for no filter. Ids travel as decimal text, so that selectStation can
    // take this value and a station's id through the same string.
    QVariantList list{QVariantMap{{QStringLiteral("value"), allStationsValue},
                                  {QStringLiteral("label"), kitchenText("kitchenFilterAllStations", "All stations")},
                                  {QStringLiteral("color"), PosTheme::ink()},
                                  {QStringLiteral("selected"), !selected.has_value()}}};
    for (const KitchenStation &station : m_controller->bootstrap()->kitchens) {
        // An unset filter equals no id, so only "All stations" is marked then; a filter on a
        // station not listed here marks no row.
        list << QVariantMap{{QStringLiteral("value"), QString::number(station.id)},
                            {QStringLiteral("label"), station.label()},
                            {QStringLiteral("color"), stationTeal},
                            {QStringLiteral("selected"), selected == station.id}};
    }
    return list;
}

QString KitchenFilterState::tuneTooltip() const { return kitchenText("kotRearrangeFilters", "Rearrange KOT filters"); }

void KitchenFilterState::selectChip(const QString &key)
{
    if (!m_controller)
        return;
    // "All" is stored as no filter rather than as a key of its own.
    m_controller->setChannelFilter(key == u"all" ? std::nullopt : std::optional<QString>(key));
}

void KitchenFilterState::selectSort(const QString &sortName)
{
    if (!m_controller)
        return;
    // An unknown name is ignored and the current sort stays.
    if (const std::optional<KitchenTicketSort> sort = KitchenController::ticketSortFromName(sortName))
        m_controller->setTicketSort(*sort);
}

void KitchenFilterState::selectStation(const QString &value)
{
    if (!m_controller)
        return;
    std::optional<qint64> station;
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    // "7" selects station 7. Text that is not a number clears the filter, as "All stations" does,
    // where selectSort would ignore it.
    if (value != allStationsValue && ok)
        station = id;
    // The task is passed as a parameter because parameters live in the coroutine's frame; a
    // capture would die with the temporary lambda at the end of this statement, while the
    // coroutine may still be suspended. Nobody awaits the result, so a failure is caught and
    // logged here.
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning("[KITCHEN] station change failed");
        }
    }(m_controller->setKitchenFilter(station));
}

void KitchenFilterState::openFilterOrder()
{
    // Passed by value as in selectStation. The QPointer turns null if the order object is
    // destroyed while the dialog is open. No result is read: the chips follow when the order emits
    // changed.
    [](QPointer<KitchenKotFilterOrder> order) -> QCoro::Task<void> {
        try {
            co_await showKotFilterOrderDialog(order);
        } catch (...) {
            qWarning("[KITCHEN] filter order dialog failed");
        }
    }(m_order);
}
