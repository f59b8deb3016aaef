#pragma once

#include <QCoroSignal>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <type_traits>

#include "services/pos_time_limit.h"

// Runs operations one after another in call order, across all callers. An
// operation starts when the previous one has ended, however it ended; each
// caller gets its own operation's result or failure.
class PrintSerialChain
{
public:
    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation)
    {
        const std::shared_ptr<PosTimeLimitSignal> previous = m_tail;
        const auto mine = std::make_shared<PosTimeLimitSignal>();
        m_tail = mine;
        if (previous && !previous->settled)
            co_await qCoro(previous.get(), &PosTimeLimitSignal::finished);
        try {
            if constexpr (std::is_void_v<T>) {
                co_await operation();
                mine->settle();
                co_return;
            } else {
                T result = co_await operation();
                mine->settle();
                co_return result;
            }
        } catch (...) {
            mine->settle();
            throw;
        }
    }

private:
    std::shared_ptr<PosTimeLimitSignal> m_tail;
};
