#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <optional>

#include "models/session.h"
#include "services/pos_api.h"
#include "services/printing/print_job_coordinator.h"

// The kitchen board's state. The board itself arrives with the kitchen
// display; what the shell needs now is that leaving the signed-in phases
// stops it.
class KitchenController : public QObject
{
    Q_OBJECT

public:
    KitchenController(PosApi *api, PrintJobCoordinator *printJobs, QObject *parent = nullptr);
    ~KitchenController() override;

    PosApi *api() const { return m_api; }
    PrintJobCoordinator *printJobs() const { return m_printJobs; }

    // Bumped by every stop: results of requests started before are dropped.
    quint64 generation() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }

    // Drops late results, cancels the timers and forgets the kitchen token
    // and session.
    virtual void stop();
    // stop(), then nothing runs again.
    virtual void dispose();

    // Moves every active ticket whose order number, token or id matches the
    // number (trimmed, upper-cased) to delivered; answers whether any did.
    // This board holds no tickets yet, so nothing matches.
    virtual QCoro::Task<bool> clearHandoffForOrderNumber(QString orderNumber);

signals:
    void changed();

protected:
    std::optional<QString> kitchenToken;
    std::optional<PosSession> session;

private:
    QPointer<PosApi> m_api;
    QPointer<PrintJobCoordinator> m_printJobs;
    quint64 m_generation = 0;
    bool m_disposed = false;
};
