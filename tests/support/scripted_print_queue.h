#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "services/printing/queued_print_job_coordinator.h"
#include "support/loopback_printer.h"

// The real print queue with the printer of the test: every print calls
// `print` with the ticket's order number (and " round <n>" for a later
// round), "offline <local uuid>" for an offline sale's ticket, "offline
// receipt <local uuid>" for its receipt, or
// "receipt <order id>", and "drawer" for a drawer kick after a receipt (a
// throw is the printer's failure); the warm-up succeeds, there is no rate limit, one
// try per ticket and no health watch unless asked for.
inline PrintJobQueueSetup scriptedPrintQueue(std::function<void(const QString &what)> print,
                                             std::chrono::milliseconds healthWatch = std::chrono::minutes(10))
{
    PrintJobQueueSetup setup;
    setup.printKot = [print](QString number, qint64 kotRound, qint64, PosSession, KotSlipsResume) -> QCoro::Task<void> {
        print(kotRound > 1 ? number + QStringLiteral(" round ") + QString::number(kotRound) : number);
        co_return;
    };
    setup.printReceipt = [print](qint64 orderId, PosSession) -> QCoro::Task<void> {
        print(QStringLiteral("receipt ") + QString::number(orderId));
        co_return;
    };
    setup.printOfflineKot = [print](QString localUuid, PosSession) -> QCoro::Task<void> {
        print(QStringLiteral("offline ") + localUuid);
        co_return;
    };
    setup.printOfflineReceipt = [print](QString localUuid, PosSession) -> QCoro::Task<void> {
        print(QStringLiteral("offline receipt ") + localUuid);
        co_return;
    };
    setup.openDrawer = [print]() -> QCoro::Task<void> {
        print(QStringLiteral("drawer"));
        co_return;
    };
    setup.warmUp = []() -> QCoro::Task<void> { co_return; };
    setup.rateLimitRemaining = [] { return std::optional<std::chrono::milliseconds>(); };
    setup.now = [] { return QDateTime::currentDateTimeUtc(); };
    setup.healthWatchInterval = healthWatch;
    setup.kotTryDelays = {std::chrono::milliseconds(0)};
    return setup;
}

// Attaches the queue to the status service (may be null) as a signed-in register.
// A server nobody answers; reserved once, so every call names the same one.
inline const QString &signedInServer()
{
    static const QString server = LoopbackPrinter::closedServerUrl();
    return server;
}

// The key of a job the signed-in register queued.
inline QString signedInKey(PrintJobKind kind, qint64 orderId, const QString &number, qint64 round = 0)
{
    return PrintJob::keyFor(kind, orderId, number, round, PrintJob::placeFor(signedInServer(), 0));
}

inline void attachSignedIn(PrintJobCoordinator &jobs, PrinterStatusService *status)
{
    jobs.attach(status, [] { return std::optional<QString>(signedInServer()); },
                [] {
                    PosSession session;
                    session.token = QStringLiteral("t");
                    return std::optional<PosSession>(session);
                });
}
