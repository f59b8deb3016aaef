/*
 * Runs one paper status query as a coroutine. The two signal handlers and the coroutine share a
 * SensorQuery: the handlers store the first accepted answer and settle the signal on which the
 * coroutine waits.
 */
#include "services/printing/bluetooth_paper_sensor.h"

#include <QPointer>

#include <QCoroSignal>

#include <memory>

#include "services/pos_time_limit.h"
#include "services/printing/thermal_printer_platform.h"

namespace {

struct SensorQuery
{
    // Set only after the subscribe step has finished; values that arrive earlier are ignored as
    // not belonging to this request.
    bool subscribed = false;
    std::optional<PrinterPaperSensor> answer;
    PosTimeLimitSignal answered;
};

} // namespace

QCoro::Task<PrinterPaperSensor> queryBluetoothPaperSensor(BleClient *values, QString characteristic,
                                                          std::function<QCoro::Task<void>()> request,
                                                          std::function<QCoro::Task<void>()> subscribe,
                                                          std::chrono::milliseconds stepLimit)
{
    auto query = std::make_shared<SensorQuery>();
    const QMetaObject::Connection onValue = QObject::connect(
        values, &BleClient::valueReceived, &query->answered,
        [query, characteristic](const QString &from, const QByteArray &value) {
            if (from != characteristic || !query->subscribed || value.size() != 1 || query->answer)
                return;
            const PrinterPaperSensor decoded =
                pos_paper_sensor::decodeRollPaperStatus(static_cast<unsigned char>(value.at(0)));
            // An undecodable byte does not end the wait; a later value can still answer.
            if (decoded == PrinterPaperSensor::unknown)
                return;
            query->answer = decoded;
            query->answered.settle();
        });
    const QMetaObject::Connection onFailure =
        QObject::connect(values, &BleClient::valueFailed, &query->answered, [query, characteristic](const QString &from) {
            // Unlike a value, a failure counts even before the subscription is complete, and it
            // blocks later values.
            if (from != characteristic || query->answer)
                return;
            query->answer = PrinterPaperSensor::unknown;
            query->answered.settle();
        });
    PrinterPaperSensor result = PrinterPaperSensor::unknown;
    try {
        QCoro::Task<void> subscribing = subscribe();
        co_await posWithTimeLimit(std::move(subscribing), stepLimit, QStringLiteral("paper sensor subscribe"));
        query->subscribed = true;
        QCoro::Task<void> asking = request();
        co_await posWithTimeLimit(std::move(asking), stepLimit, QStringLiteral("paper sensor request"));
        // The answer may already have come while the request was awaited; waiting then would miss
        // the signal and use up the whole stepLimit.
        if (!query->answer)
            co_await qCoro(&query->answered, &PosTimeLimitSignal::finished, stepLimit);
        result = query->answer.value_or(PrinterPaperSensor::unknown);
    } catch (...) {
        result = PrinterPaperSensor::unknown;
    }
    // The handlers hold the query that owns their receiver, so without disconnecting they would
    // keep it alive and go on listening.
    QObject::disconnect(onValue);
    QObject::disconnect(onFailure);
    co_return result;
}
