/*
 * Turns the controller's tickets into the lanes the kitchen board shows, one entry model and one
 * summary map per lane. The base class calls rebuild() on controller changes and on its timer,
 * then emits changed, so rebuild() itself need not announce the new lanes. Without a controller
 * the lanes are still listed, but empty.
 */
#include "screens/kitchen/kitchen_board_state.h"

#include "l10n/pos_translation_store.h"
#include "providers/kitchen_controller.h"
#include "screens/kitchen/kitchen_theme.h"
#include "utils/kitchen_board.h"

KitchenBoardState::KitchenBoardState(QObject *parent) : KitchenCardHost(parent) {}

void KitchenBoardState::setBoardWidth(qreal width)
{
    if (qFuzzyCompare(width, m_boardWidth))
        return;
    m_boardWidth = width;
    emit changed();
}

QString KitchenBoardState::refreshLabel() const
{
    return PosTranslationStore::text(QStringLiteral("kitchenRefresh"), QStringLiteral("Refresh"));
}

QString KitchenBoardState::emptyLabel() const
{
    return PosTranslationStore::text(QStringLiteral("kitchenNoOrders"), QStringLiteral("All clear"));
}

void KitchenBoardState::rebuild()
{
    m_lanes.clear();
    const KitchenController *c = controller();
    const bool queue = c && c->queueRequired();
    const std::optional<QString> filter = c ? c->channelFilter() : std::nullopt;
    // Taken once, so all cards of a pass are aged against the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList keys;
    for (const KitchenLane &lane : kitchenLanesFor(queue)) {
        keys << lane.key;
        // A reference into the map: the model is made when its key first appears and reused
        // afterwards, so views keep their model while its entries are replaced.
        KitchenEntryModel *&model = m_models[lane.key];
        if (!model)
            model = new KitchenEntryModel(this);
        const QList<KitchenBoardOrder> tickets =
            kitchenOrdersMatchingChannel(c ? c->lanes().value(lane.key) : QList<KitchenBoardOrder>(), filter);
        QVariantList entries;
        for (const KitchenBoardOrder &order : tickets)
            entries << entryFor(order, lane, now);
        model->setEntries(entries);
        const KitchenLaneStyle style = kitchenLaneStyle(lane.key);
        const QString title = kitchenLaneTitleForKey(lane.key);
        // The count is taken after the channel filter: three matching tickets under "Ready" give
        // "READY" and "Ready (3)".
        m_lanes << QVariantMap{
            {QStringLiteral("key"), lane.key},
            {QStringLiteral("title"), title.toUpper()},
            {QStringLiteral("tabLabel"), title + QStringLiteral(" (") + QString::number(tickets.size()) + QLatin1Char(')')},
            {QStringLiteral("accent"), style.accent},
            {QStringLiteral("icon"), style.icon},
            {QStringLiteral("count"), tickets.size()},
            {QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(model))},
        };
    }
    // Compared with order included; the usual refresh leaves the keys equal and sends no signal.
    if (keys != m_laneKeys) {
        m_laneKeys = keys;
        emit laneKeysChanged();
    }
}
