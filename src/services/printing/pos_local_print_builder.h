#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <vector>

#include "services/printing/token_template_renderer.h"

struct PosBootstrap;
struct PendingOrder;

// The receipt and counter tokens of a sale printed from local data, as one
// ESC/POS job with the cuts between slips. Throws PosStateError when the
// order has no items or the branch prints neither for the register.
QCoro::Task<QByteArray> buildPosReceiptBytesLocally(PosBootstrap bootstrap, PendingOrder order);

// "full" or "partial" for a slip under the token settings' cut mode.
QString cutModeForSlip(const QString &cutMode, bool isLast);

std::vector<TokenPrintItem> expandTokenPrintItems(const OfflinePrintOrder &order, const PosTokenSettings &settings);
std::vector<TokenPrintItem> expandTokenPrintItemsPerKitchen(const OfflinePrintOrder &order);
// A line of more units than this prints one slip with its quantity: the
// quantity comes from stored data, and one slip per unit must stay bounded.
inline constexpr qint64 maxTokenSlipsPerLine = 1000;
std::vector<TokenPrintItem> expandTokenPrintItemsPerItem(const OfflinePrintOrder &order,
                                                         const PosTokenSettings &settings);
