/*
 * Gives coroutines an exception-to-text helper, a way to run unawaited and a timer-based pause.
 */
#include "services/customer_display/display_tasks.h"

#include <QTimer>

#include <QCoroSignal>

#include <memory>

#include "services/pos_time_limit.h"

namespace display_tasks {

QString errorText(std::exception_ptr error)
{
    // Rethrowing is the way to inspect an exception_ptr; `error` must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void detach(QCoro::Task<void> task)
{
    // Dropping the task leaves it running; it frees itself when done.
    auto dropped = std::move(task);
    Q_UNUSED(dropped);
}

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0)
        co_return;
    auto done = std::make_shared<PosTimeLimitSignal>();
    PosTimeLimitSignal *raw = done.get();
    // The signal object is the timer's context, so destroying it with the coroutine also cancels
    // the callback.
    QTimer::singleShot(duration, Qt::PreciseTimer, raw, [raw]() { raw->settle(); });
    co_await qCoro(raw, &PosTimeLimitSignal::finished);
}

} // namespace display_tasks
