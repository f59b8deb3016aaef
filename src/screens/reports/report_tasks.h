#pragma once

#include <QCoroTask>

// Starts a screen operation from QML and forgets it. Its failures were
// already shown by its owner, so none may end the process here.
template<typename T>
void runReportTask(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}
