/*
 * Lets QML own an orders sheet state that lives inside a screen. The property setters and
 * componentComplete() all lead to rebuild(), which replaces the state when an input changes.
 * Inputs set before completion are only stored, so QML can assign them in any order and still get
 * a single state.
 */
#include "screens/pos_orders_sheet/pos_orders_sheet_host.h"

#include <QQmlEngine>

#include "providers/pos_controller.h"
#include "services/printing/print_job_coordinator.h"

PosOrdersSheetHost::PosOrdersSheetHost(QObject *parent)
    : QObject(parent)
{
}

PosOrdersSheetHost::~PosOrdersSheetHost()
{
    delete m_state;
}

QObject *PosOrdersSheetHost::controller() const
{
    return m_controller;
}

void PosOrdersSheetHost::setController(QObject *controller)
{
    auto *typed = qobject_cast<PosController *>(controller);
    // An object of another type casts to null and so acts like clearing the controller.
    if (typed == m_controller)
        return;
    m_controller = typed;
    rebuild();
}

QObject *PosOrdersSheetHost::printJobs() const
{
    return m_printJobs;
}

void PosOrdersSheetHost::setPrintJobs(QObject *printJobs)
{
    auto *typed = qobject_cast<PrintJobCoordinator *>(printJobs);
    if (typed == m_printJobs)
        return;
    m_printJobs = typed;
    rebuild();
}

void PosOrdersSheetHost::componentComplete()
{
    m_complete = true;
    rebuild();
}

void PosOrdersSheetHost::rebuild()
{
    if (!m_complete)
        return;
    // m_state is a QPointer, so deleting the old state also nulls it; without a controller it
    // stays null, and changed() makes QML read that.
    delete m_state;
    if (m_controller) {
        PosOrdersSheetOptions options;
        options.initialTab = PosOrdersSheetState::ordersTabId;
        options.embedded = true;
        m_state = new PosOrdersSheetState(m_controller, m_printJobs, options, PosOrdersSheetNeighbours::standard(),
                                          {}, this);
        connect(m_state, &PosOrdersSheetState::resumed, this, &PosOrdersSheetHost::resumed);
        m_state->start();
    }
    emit changed();
}

void registerOrdersSheetQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<PosOrdersSheetHost>("Kovra.Orders", 1, 0, "PosOrdersSheetHost");
}
