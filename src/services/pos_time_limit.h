#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "utils/pos_errors.h"

// Raised once when the awaited work has finished, whoever waits.
class PosTimeLimitSignal : public QObject
{
    Q_OBJECT

public:
    bool settled = false;
    void settle();

signals:
    void finished();
};

namespace pos_time_limit_detail {

template <typename T>
struct Outcome
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<void> runToOutcome(QCoro::Task<T> task, std::shared_ptr<PosTimeLimitSignal> signal,
                               std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    signal->settle();
}

} // namespace pos_time_limit_detail

// Waits until `source` emits `signal` or `limit` passes, whichever comes first.
// A private one-shot object is settled exactly once: a signal emitted several
// times in a row, or after the wait has ended, cannot land on an ended wait.
template <typename Source, typename Signal>
QCoro::Task<void> posSignalOrTimeout(Source *source, Signal signal, std::chrono::milliseconds limit)
{
    auto done = std::make_shared<PosTimeLimitSignal>();
    PosTimeLimitSignal *raw = done.get();
    QObject::connect(source, signal, raw, [raw]() { raw->settle(); });
    QTimer::singleShot(limit, raw, [raw]() { raw->settle(); });
    co_await qCoro(raw, &PosTimeLimitSignal::finished);
}

// Waits for `task` at most `limit`. When the limit passes first this throws
// PosTimeoutError(message); the task goes on in the background and its late
// result (or failure) is dropped, so it must guard its own effects.
template <typename T>
QCoro::Task<T> posWithTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit, QString message)
{
    auto signal = std::make_shared<PosTimeLimitSignal>();
    auto outcome = std::make_shared<pos_time_limit_detail::Outcome<T>>();
    // Runs until its first suspension and then on its own; dropping the
    // returned task does not stop it.
    pos_time_limit_detail::runToOutcome<T>(std::move(task), signal, outcome);
    if (!signal->settled)
        co_await qCoro(signal.get(), &PosTimeLimitSignal::finished, limit);
    if (!signal->settled)
        throw PosTimeoutError(message);
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return std::move(*outcome->value);
}

// Runs blocking `work` on a thread of its own and resumes on the caller's
// thread with its result; an exception thrown by `work` is rethrown here.
template <typename T>
QCoro::Task<T> posOnWorkerThread(std::function<T()> work)
{
    auto outcome = std::make_shared<pos_time_limit_detail::Outcome<T>>();
    std::unique_ptr<QThread> worker(QThread::create([outcome, work = std::move(work)]() {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                outcome->value = true;
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    }));
    // The end of the worker reaches this thread queued.
    const auto done = std::make_shared<PosTimeLimitSignal>();
    QObject::connect(worker.get(), &QThread::finished, done.get(), &PosTimeLimitSignal::settle, Qt::QueuedConnection);
    worker->start();
    if (!done->settled)
        co_await qCoro(done.get(), &PosTimeLimitSignal::finished);
    worker->wait();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (std::is_void_v<T>)
        co_return;
    else
        co_return std::move(*outcome->value);
}
