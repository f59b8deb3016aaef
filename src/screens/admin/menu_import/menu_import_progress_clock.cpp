/*
 * Turns a millisecond clock into the progress card's elapsed text and wait line. A change of key
 * records a new start and runs or stops a one-second timer, whose tick makes bound views read both
 * texts again. Elapsed time is the clock minus that start, not a count of ticks, so a late tick
 * adds no error.
 */
#include "screens/admin/menu_import/menu_import_progress_clock.h"

#include <QElapsedTimer>

#include <memory>

namespace {

MenuImportProgressClock::Clock monotonic()
{
    // The returned function and its copies share this timer, which keeps it alive after
    // monotonic() returns.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer]() { return std::chrono::milliseconds(timer->elapsed()); };
}

} // namespace

MenuImportProgressClock::MenuImportProgressClock(QObject *parent) : MenuImportProgressClock(monotonic(), parent) {}

// m_startedAt calls m_now, so m_now must stay declared before it.
MenuImportProgressClock::MenuImportProgressClock(Clock now, QObject *parent)
    : QObject(parent), m_now(std::move(now)), m_startedAt(m_now())
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &MenuImportProgressClock::tick);
}

void MenuImportProgressClock::setKey(const QString &key)
{
    // Setting the same key again keeps the running count.
    if (key == m_key)
        return;
    m_key = key;
    m_startedAt = m_now();
    if (key.isEmpty())
        m_timer.stop();
    else
        m_timer.start();
    // Shows the reset at once instead of a second later.
    emit tick();
}

std::chrono::seconds MenuImportProgressClock::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_now() - m_startedAt);
}

QString MenuImportProgressClock::elapsedText() const
{
    return elapsedText(elapsed());
}

QString MenuImportProgressClock::waitLine() const
{
    return waitLine(elapsed());
}

QString MenuImportProgressClock::elapsedText(std::chrono::seconds elapsed)
{
    const qint64 total = elapsed.count();
    // Minutes don't roll over into hours: 3700 s reads "61m 40s".
    return QStringLiteral("Elapsed: %1m %2s").arg(total / 60).arg(total % 60);
}

QString MenuImportProgressClock::waitLine(std::chrono::seconds elapsed)
{
    return elapsed.count() < 120
               ? QStringLiteral("Extraction time varies with menu size and server load. Keep this screen open.")
               : QStringLiteral("This is taking longer than usual. We are still checking the server.");
}
