#pragma once

#include <QObject>

#include <QCoroSignal>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Fires once when a sheet's answer has arrived.
class PosSheetAnswer : public QObject
{
    Q_OBJECT
signals:
    void arrived();
};

// Turns a callback-style opener into an awaitable one. The answer may come
// before the await starts (an opener that cannot open answers at once).
template<typename T>
QCoro::Task<T> awaitSheetAnswer(std::function<void(std::function<void(T)>)> start)
{
    auto answer = std::make_shared<std::optional<T>>();
    auto signal = std::make_shared<PosSheetAnswer>();
    std::function<void(T)> deliver = [answer, signal](T value) {
        if (answer->has_value())
            return;
        *answer = std::move(value);
        emit signal->arrived();
    };
    start(std::move(deliver));
    if (!answer->has_value())
        co_await qCoro(signal.get(), &PosSheetAnswer::arrived);
    T value = **answer;
    co_return value;
}
