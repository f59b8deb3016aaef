// The ready register over the 20,000-item (or larger) bootstrap, for the benchmarks that
// drive PosController (made in main() while the application object lives).
#pragma once

#include <QCoreApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_menu_fixture.h"
#include "providers/pos_controller_fixture.h"

namespace bench_menu {

struct BenchRegister
{
    std::unique_ptr<ctl_fixture::Rig> rig = std::make_unique<ctl_fixture::Rig>();
    PosController *ctl = nullptr;
};

// Signed in and ready; stops the program otherwise. The flat item list is
// left unbuilt, so a caller can time its first use.
inline void startBenchRegister(BenchRegister &made, int itemCount = kItems,
                               const QStringList &permissions = {"access_pos"})
{
    ctl_fixture::Rig &rig = *made.rig;
    QJsonObject bootstrap = bootstrapObject(itemCount);
    // The signed-in session's restaurant and branch.
    QJsonObject restaurant = bootstrap.value("restaurant").toObject();
    restaurant.insert("id", 3);
    bootstrap.insert("restaurant", restaurant);
    QJsonObject branch = bootstrap.value("branch").toObject();
    branch.insert("id", 9);
    bootstrap.insert("branch", branch);

    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(ctl_fixture::profileJson(permissions, true));
    rig.answerBootstrap(bootstrap);
    made.ctl = &rig.make(PosControllerTimings{});
    posWait(made.ctl->initialize());
    if (made.ctl->phase() != PosAppPhase::ready)
        qFatal("the bench register did not reach ready");
}

// main() of a register benchmark: the application object, then the register
// made once by make() into global, the benchmarks, and the register gone.
template<typename T>
int runRegisterBenchmarks(int argc, char **argv, std::unique_ptr<T> &global, std::unique_ptr<T> (*make)())
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    global = make();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    global.reset();
    return 0;
}

} // namespace bench_menu
