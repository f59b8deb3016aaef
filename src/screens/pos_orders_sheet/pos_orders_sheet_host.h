#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"

class PosController;
class PrintJobCoordinator;

// The orders list built into a screen instead of an overlay (the handheld
// layout's Orders tab): makes and starts the sheet's state, on the Orders tab
// with today's orders, once a controller is given, and ends it with itself.
class PosOrdersSheetHost : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QObject *printJobs READ printJobs WRITE setPrintJobs NOTIFY changed)
    Q_PROPERTY(QObject *state READ state NOTIFY changed)

public:
    explicit PosOrdersSheetHost(QObject *parent = nullptr);
    ~PosOrdersSheetHost() override;

    QObject *controller() const;
    void setController(QObject *controller);
    QObject *printJobs() const;
    void setPrintJobs(QObject *printJobs);
    QObject *state() const { return m_state; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();
    // A held ticket was resumed: the host goes back to the register.
    void resumed();

private:
    void rebuild();

    QPointer<PosController> m_controller;
    QPointer<PrintJobCoordinator> m_printJobs;
    QPointer<PosOrdersSheetState> m_state;
    bool m_complete = false;
};

void registerOrdersSheetQmlTypes();
