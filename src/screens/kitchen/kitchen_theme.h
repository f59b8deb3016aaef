#pragma once

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

#include "models/kitchen_models.h"

// The kitchen's visual vocabulary: lane titles, colours and icons, the card
// tints, channel and order-type labels, waiting times and action labels.
// Free functions of their arguments and the theme's current brightness, so
// the register's order card can use them without any QML.

// A kitchen text: the server catalog's text of the key, else the English
// default, with "{name}" placeholders filled.
QString kitchenText(const char *key, const char *english, const QMap<QString, QString> &params = {});

// The look of one kitchen ticket card.
enum class KitchenCardDensity { board, dock, panel };

struct KitchenLaneStyle
{
    QColor accent;
    QString icon; // a name of the kit's icon set
};

struct KitchenCalloutColors
{
    QColor bg;
    QColor border;
    QColor fg;
};

// The outlined button in the "ready" colours.
struct KitchenReadyOutlineStyle
{
    QColor foreground;
    QColor background;
    QColor border;
    qreal minHeight = 36;
    qreal paddingH = 10;
    qreal paddingV = 8;
    qreal radius = 10;
    qreal fontSize = 11;
    int fontWeight = 800;
};

QString kitchenLaneTitleForKey(const QString &laneKey);
QString kitchenLaneTitle(const KitchenLane &lane);
KitchenLaneStyle kitchenLaneStyle(const QString &laneKey);
QColor kitchenLaneCardBackground(const QString &laneKey);
QColor kitchenLaneCardBorder(const QString &laneKey, bool urgent);

// Whole minutes the ticket has waited: in the preparing lane since cooking
// started (when known), elsewhere since it was created. Empty without a time.
QString kitchenElapsedLabel(const KitchenBoardOrder &order, const QString &laneKey,
                            const QDateTime &now = QDateTime::currentDateTime());
std::optional<QString> kitchenOrderToken(const KitchenBoardOrder &order);
std::optional<QString> kitchenOrderTable(const KitchenBoardOrder &order);

QString kitchenActionLabelForKey(const QString &actionLabelKey);
QString kitchenLaneActionLabel(const KitchenLane &lane);
// The second action's label; its English default is always "Start cooking now".
QString kitchenLaneAlternateLabel(const KitchenLane &lane);
QString kitchenMoveToReadyLabel();
bool kitchenShowsMarkAsReady(const KitchenLane &lane, const KitchenBoardOrder &order);

QString kitchenChannelLabel(const QString &channelKey);
QColor kitchenChannelColor(const QString &channelKey);
QString kitchenChannelIcon(const QString &channelKey);

QString kitchenOrderTypeLabel(const QString &orderType);
QColor kitchenOrderTypeColor(const QString &orderType);
QString kitchenOrderTypeIcon(const QString &orderType);

KitchenCalloutColors kitchenCalloutColors(bool danger = false);
QColor kitchenChipPlate(bool selected, const QColor &fill);
QColor kitchenChipOnPlate(const QColor &color, bool onPlate);
KitchenReadyOutlineStyle kitchenReadyOutlineStyle();
