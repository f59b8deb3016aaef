/*
 * Builds the register shell's neighbours for tests by taking the standard set and replacing the
 * screen-opening and background calls with coroutines that finish at once.
 */
#pragma once

#include "screens/register/pos_shell_neighbours.h"

// The register shell's own printing and queue; every screen it could open
// answers nothing.
inline PosShellNeighbours quietRegisterNeighbours(PrintJobCoordinator *printJobs)
{
    // Comes first because the lines below overwrite its members; whatever they do not assign keeps
    // its standard behaviour, working with the given printJobs.
    PosShellNeighbours n = PosShellNeighbours::standard(printJobs);
    n.openPrinterSetup = []() -> QCoro::Task<void> { co_return; };
    // A confirmation is answered with false, so steps that need a yes do not go ahead.
    n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return false; };
    n.collectPayment = [](PosController *, CollectPaymentCartRequest) -> QCoro::Task<CollectPaymentResult> {
        co_return CollectPaymentResult(std::monostate{});
    };
    n.showPaymentQr = [](PosPaymentQrRequest) -> QCoro::Task<std::optional<PosPaymentQrClose>> {
        co_return std::nullopt;
    };
    n.ensureKitchenRunning = [](PosController *, KitchenController *) -> QCoro::Task<void> { co_return; };
    n.openKitchenPanel = [](bool) -> QCoro::Task<void> { co_return; };
    n.openOrders = [](QString, bool, QString) -> QCoro::Task<void> { co_return; };
    n.openNotifications = [](QString) -> QCoro::Task<void> { co_return; };
    n.openDayEndReports = [](PosController *) -> QCoro::Task<void> { co_return; };
    n.warmAdminMenu = [](PosController *) -> QCoro::Task<void> { co_return; };
    return n;
}
