#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"

class PosController;
class PrintJobCoordinator;

// The register's orders list as an overlay: a right-hand side panel 520 px
// wide on windows at least 960 px wide, else a bottom sheet.
class PosOrdersSheet
{
public:
    static const QUrl qmlUrl;
    static constexpr qreal panelWidth = 520;

    // Completes when the sheet has closed.
    static QCoro::Task<void> open(PosController *controller, PrintJobCoordinator *printJobs, QString initialTab,
                                  bool deliveryOnly = false, QString initialFilter = QStringLiteral("today"),
                                  PosOrdersSheetNeighbours neighbours = PosOrdersSheetNeighbours::standard());
    // The same over the register controller and print queue published to the
    // window's QML engine (as "PosController" and "PrintJobCoordinator").
    static QCoro::Task<void> openPublished(QString initialTab, bool deliveryOnly, QString initialFilter);
};
