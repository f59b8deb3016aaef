#pragma once

#include <QMap>
#include <QStringList>
#include <QVariantList>

#include "screens/kitchen/kitchen_card_host.h"
#include "screens/kitchen/kitchen_entry_model.h"

// The kitchen board of the kitchen shell: the first-load spinner, the error
// view with its retry, and the lanes, side by side from 900 px of board
// width and as tabs below, each with its channel-filtered ticket cards.
class KitchenBoardState : public KitchenCardHost
{
    Q_OBJECT
    Q_PROPERTY(qreal boardWidth READ boardWidth WRITE setBoardWidth NOTIFY changed)
    Q_PROPERTY(bool sideBySide READ sideBySide NOTIFY changed)
    // Changes only with the lane table, so the lane columns stay put.
    Q_PROPERTY(QStringList laneKeys READ laneKeys NOTIFY laneKeysChanged)
    // {key, title, tabLabel, accent, icon, count, model} per lane, in table order.
    Q_PROPERTY(QVariantList lanes READ lanes NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(QString emptyLabel READ emptyLabel NOTIFY changed)

public:
    static constexpr qreal sideBySideMinWidth = 900;

    explicit KitchenBoardState(QObject *parent = nullptr);

    qreal boardWidth() const { return m_boardWidth; }
    void setBoardWidth(qreal width);
    bool sideBySide() const { return m_boardWidth >= sideBySideMinWidth; }
    QVariantList lanes() const { return m_lanes; }
    QStringList laneKeys() const { return m_laneKeys; }
    QString refreshLabel() const;
    QString emptyLabel() const;

signals:
    void laneKeysChanged();

protected:
    void rebuild() override;

private:
    qreal m_boardWidth = 0;
    QVariantList m_lanes;
    QStringList m_laneKeys;
    QMap<QString, KitchenEntryModel *> m_models;
};
