/*
 * Runs one exchange with the display over a serial port it opens itself: reading a file listing or
 * uploading a file in acknowledged chunks. Both public calls create a Line, start runReader or
 * runUploader on it and put limited around that. The Line is shared because the bounded wait can
 * end while the exchange is still suspended. On a timeout limited closes the port and sets
 * released, and the exchange then throws from check after its next wait, so each wait must go
 * through pause or be followed by check.
 */
#include "services/customer_display/dqr222_media_exchange.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSerialPort>

#include <memory>

#include "services/customer_display/display_tasks.h"
#include "services/customer_display/serial_port_rule.h"
#include "services/pos_time_limit.h"
#include "services/customer_display/display_log.h"
#include "utils/pos_errors.h"

namespace {

using std::chrono::milliseconds;

// One opened port; when the exchange's time runs out the port is closed and
// the exchange, still running, stops at its next step.
struct Line
{
    QSerialPort serial;
    bool released = false;

    void check() const
    {
        if (released)
            throw PosStateError(dqr222_media_exchange::timedOutText);
    }
    // May run several times: from the end of an exchange, from limited and from the destructor.
    // After it, check throws, so no pause may follow on a path that should succeed.
    void release()
    {
        released = true;
        if (serial.isOpen())
            serial.close();
    }
    ~Line() { release(); }
};

QCoro::Task<void> pause(std::shared_ptr<Line> line, milliseconds duration)
{
    if (duration.count() > 0)
        co_await display_tasks::sleepFor(duration);
    // Tested after the wait, since the port can be released while the coroutine sleeps. A zero
    // duration skips the wait but not the test.
    line->check();
}

void open(Line &line, const QString &port)
{
    if (!serial_port_rule::isAllowedPort(port))
        throw PosArgumentError(QStringLiteral("Invalid serial port or command."));
    line.serial.setPortName(port);
    if (!line.serial.open(QIODevice::ReadWrite))
        throw PosStateError(serial_port_rule::openFailure(port, line.serial));
    line.serial.setBaudRate(dqr222_media::mediaBaudRate);
    line.serial.setDataBits(QSerialPort::Data8);
    line.serial.setParity(QSerialPort::NoParity);
    line.serial.setStopBits(QSerialPort::OneStop);
    line.serial.setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal has no modem lines; refusing them is not an error.
    line.serial.setDataTerminalReady(false);
    line.serial.setRequestToSend(false);
    line.serial.clearError();
}

// Bytes left from earlier traffic would otherwise be read as part of the next reply.
void discardBuffers(Line &line)
{
    line.serial.clear(QSerialPort::AllDirections);
    line.serial.readAll();
}

QCoro::Task<void> write(std::shared_ptr<Line> line, QByteArray bytes, milliseconds limit)
{
    QSerialPort &serial = line->serial;
    if (serial.write(bytes) != bytes.size())
        throw PosStateError(QStringLiteral("DQR-222 serial write failed: ") + serial.errorString());
    const QDeadlineTimer deadline(limit);
    while (serial.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            throw PosStateError(QStringLiteral("DQR-222 serial write timed out."));
        co_await posSignalOrTimeout(&serial, &QSerialPort::bytesWritten, milliseconds(50));
        // Closing the port empties its write buffer, so without this the loop would end as if the
        // bytes had been sent.
        line->check();
    }
}

// Reads and throws away for `duration`, polling every `poll`.
QCoro::Task<void> discardFor(std::shared_ptr<Line> line, milliseconds duration, milliseconds poll)
{
    const QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired()) {
        // Sleeps the poll interval or what is left, whichever is shorter: with 10 ms left and a 50
        // ms poll it waits 10. The floor of 1 keeps the wait from being skipped.
        co_await pause(line, std::min(poll, milliseconds(std::max<qint64>(1, deadline.remainingTime()))));
        line->serial.readAll();
    }
}

struct InfoObject
{
    QJsonObject object;
    // Rebuilding it from object would sort the keys and put availableBytes before images, and
    // extractJsonObject, which wants the list key right after the brace, would then find nothing.
    QString text; // as received: the key stays the first one
};

// The uploader's listing: done once the object that opens with the key reads
// as JSON with a list under it.
QCoro::Task<InfoObject> readInfoObject(std::shared_ptr<Line> line, QString command, QString key,
                                        Dqr222MediaTiming timing)
{
    co_await write(line, command.toLatin1() + '\n', timing.writeLimit);
    QString received;
    const QString opener = QStringLiteral("{\"") + key + u'"';
    const QDeadlineTimer deadline(timing.infoLimit);
    while (!deadline.hasExpired()) {
        co_await pause(line, timing.infoPoll);
        received += QString::fromUtf8(line->serial.readAll());
        const qsizetype at = received.indexOf(opener);
        if (at < 0)
            continue;
        const QString text = received.mid(at).trimmed();
        // A half-received object does not parse and leads to another poll, with the text kept in
        // received. An empty list counts as an answer; a missing or null one does not.
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject() && !document.object().value(key).isNull()
            && !document.object().value(key).isUndefined())
            co_return InfoObject{document.object(), text};
    }
    throw PosStateError(QStringLiteral("DQR-222 fileinfo response timed out."));
}

bool acknowledged(const QByteArray &collected)
{
    // Looks for a whole line, so "token" does not count. The last piece counts even without a line
    // end: "ok", "ok\n" and "ok\r\n" all pass.
    const QList<QByteArray> lines = collected.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line == "ok")
            return true;
    }
    return false;
}

std::optional<qint64> listedSize(const QJsonObject &info, const QString &key, const QString &name)
{
    const QJsonArray files = info.value(key).toArray();
    for (const QJsonValue &file : files) {
        const QJsonObject object = file.toObject();
        if (object.value(QStringLiteral("filename")).toString() == name)
            return object.value(QStringLiteral("size")).toInteger();
    }
    return std::nullopt;
}

void progress(const QString &line)
{
    qCDebug(lcCustomerDisplayTrace).noquote() << line;
}

QCoro::Task<QString> runReader(std::shared_ptr<Line> line, QString port, Dqr222MediaKind kind, Dqr222MediaTiming timing)
{
    open(*line, port);
    co_await pause(line, timing.readerSettle);
    discardBuffers(*line);
    co_await write(line, dqr222_media::infoCommand(kind).toLatin1() + '\n', timing.writeLimit);
    const QString key = QStringLiteral("\"") + dqr222_media::listKey(kind) + u'"';
    QString received;
    const QDeadlineTimer deadline(timing.readerLimit);
    // Running out of time here is no failure: what has arrived is returned, and whether it is
    // usable is left to whoever parses it.
    while (!deadline.hasExpired()) {
        co_await pause(line, timing.readerPoll);
        received += QString::fromUtf8(line->serial.readAll());
        QString tail = received;
        while (!tail.isEmpty() && tail.back().isSpace())
            tail.chop(1);
        if (received.contains(key) && received.contains(QLatin1String("\"availableBytes\"")) && tail.endsWith(u'}'))
            break;
    }
    line->release();
    co_return received;
}

QCoro::Task<Dqr222UploadOutput> runUploader(std::shared_ptr<Line> line, QString port, QString path, QString name,
                                             qint64 size, QString command, Dqr222MediaKind kind,
                                             Dqr222MediaTiming timing)
{
    QFile file(QFileInfo(path).absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        throw PosStateError(QStringLiteral("Could not read ") + path + QStringLiteral(": ") + file.errorString());
    // The file is read in full before the port is opened, so a missing or changed file leaves the
    // display untouched.
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.size() != size)
        throw PosStateError(QStringLiteral("Selected JPEG changed before upload. Expected %1 bytes, found %2.")
                                .arg(size)
                                .arg(bytes.size()));
    const QString key = dqr222_media::listKey(kind);
    const QString info = dqr222_media::infoCommand(kind);

    open(*line, port);
    co_await pause(line, timing.uploaderSettle);
    discardBuffers(*line);
    co_await write(line, "stoprotation\n", timing.writeLimit);
    co_await discardFor(line, timing.afterStopRotation, timing.discardPoll);

    const InfoObject beforeInfo = co_await readInfoObject(line, info, key, timing);
    const QJsonObject &before = beforeInfo.object;
    // A reply without availableBytes counts as 0 free and stops the upload. Space held by an older
    // file of the same name is not added to it.
    if (before.value(QStringLiteral("availableBytes")).toInteger(0) < size)
        throw PosStateError(QStringLiteral("Not enough free display storage for this JPEG."));
    const std::optional<qint64> original = listedSize(before, key, name);
    progress(QStringLiteral("[DQR222][MEDIA] original ") + name + QStringLiteral(" size=")
             + (original ? QString::number(*original) : QString()));
    progress(QStringLiteral("[DQR222][MEDIA] command=") + command + QStringLiteral(" expectedBytes=")
             + QString::number(size));
    co_await write(line, command.toLatin1() + '\n', timing.writeLimit);
    // An "ok" still waiting from the header would be taken as the answer to the first chunk, so
    // the input is emptied before any data goes out.
    co_await discardFor(line, timing.afterHeader, timing.discardPoll);

    qint64 chunks = 0;
    // For 2500 bytes the offsets are 0, 1024 and 2048 and the chunks hold 1024, 1024 and 452
    // bytes, which leaves chunks at 3, the same as chunkCount(2500).
    for (qsizetype offset = 0; offset < bytes.size(); offset += dqr222_media::chunkSize) {
        const QByteArray chunk = bytes.mid(offset, dqr222_media::chunkSize);
        const qint64 number = chunks + 1;
        co_await write(line, chunk, timing.writeLimit);
        // New for each chunk, so an earlier acknowledgement cannot count again; the deadline is
        // likewise per chunk and starts once the chunk is written.
        QByteArray collected;
        const QDeadlineTimer deadline(timing.ackLimit);
        bool ok = false;
        while (!deadline.hasExpired()) {
            co_await pause(line, timing.ackPoll);
            collected += line->serial.readAll();
            if (acknowledged(collected)) {
                ok = true;
                break;
            }
        }
        if (!ok)
            throw PosStateError(QStringLiteral("DQR-222 did not acknowledge advertisement chunk %1.").arg(number));
        chunks = number;
        progress(QStringLiteral("[DQR222][MEDIA] chunk=%1 bytes=%2 ACK=").arg(number).arg(chunk.size())
                 + QString::fromUtf8(collected).trimmed());
    }
    co_await discardFor(line, timing.afterChunks, timing.discardPoll);
    const InfoObject afterInfo = co_await readInfoObject(line, info, key, timing);
    const QJsonObject &after = afterInfo.object;
    // Acknowledgements alone do not prove the file was stored, so the new listing must show it
    // with the exact size.
    const std::optional<qint64> stored = listedSize(after, key, name);
    if (!stored)
        throw PosStateError(QStringLiteral("DQR-222 fileinfo does not contain ") + name + QStringLiteral(" after upload."));
    if (*stored != size)
        throw PosStateError(QStringLiteral("DQR-222 stored %1 bytes; expected %2 bytes.").arg(*stored).arg(size));
    progress(QStringLiteral("[DQR222][MEDIA] finalSize=%1 overwriteVerified=true").arg(*stored));
    line->release();
    Dqr222UploadOutput output;
    output.beforeFileInfo = beforeInfo.text;
    output.afterFileInfo = afterInfo.text;
    output.chunkCount = chunks;
    co_return output;
}

// Runs `exchange` within `limit`; when the time runs out the port is closed.
template <typename T>
QCoro::Task<T> limited(std::shared_ptr<Line> line, QCoro::Task<T> exchange, milliseconds limit)
{
    try {
        QCoro::Task<T> bounded = posWithTimeLimit(std::move(exchange), limit, dqr222_media_exchange::timedOutText);
        T result = co_await std::move(bounded);
        co_return result;
    } catch (...) {
        // Runs for a timeout and for an error of the exchange itself. Setting released is what
        // stops an exchange that outlived the limit; the rethrow keeps the original error.
        line->release();
        throw;
    }
}

} // namespace

Dqr222MediaTiming Dqr222MediaTiming::scaled(double factor) const
{
    Dqr222MediaTiming t = *this;
    // Rounds to whole units with a floor of 1, because pause skips a zero wait and the polls would
    // then spin: with factor 0.01, 300 becomes 3 and 20 becomes 1.
    auto scale = [factor](ms value) { return ms(std::max<qint64>(1, qRound64(double(value.count()) * factor))); };
    t.readerSettle = scale(readerSettle);
    t.readerPoll = scale(readerPoll);
    t.uploaderSettle = scale(uploaderSettle);
    t.afterStopRotation = scale(afterStopRotation);
    t.discardPoll = scale(discardPoll);
    t.afterHeader = scale(afterHeader);
    t.afterChunks = scale(afterChunks);
    t.infoPoll = scale(infoPoll);
    t.ackPoll = scale(ackPoll);
    // Limits such as writeLimit, ackLimit and uploadBase keep their values, so a small factor
    // shortens the waits without tightening the timeouts.
    return t;
}

namespace dqr222_media_exchange {

QCoro::Task<QString> readFileInfo(QString port, Dqr222MediaKind kind, Dqr222MediaTiming timing)
{
    // A new Line for each call: released is never reset, so a used one could not serve again.
    auto line = std::make_shared<Line>();
    QCoro::Task<QString> reader = runReader(line, port, kind, timing);
    QCoro::Task<QString> bounded = limited(line, std::move(reader), timing.listingLimit);
    QString text = co_await std::move(bounded);
    co_return text;
}

QCoro::Task<Dqr222UploadOutput> upload(QString port, QString path, QString name, qint64 size, QString command,
                                       Dqr222MediaKind kind, Dqr222MediaTiming timing)
{
    auto line = std::make_shared<Line>();
    // Grows with the file: 2500 bytes are 3 blocks, so the limit is uploadBase plus three times
    // uploadPerBlock.
    const auto limit = timing.uploadBase + timing.uploadPerBlock * dqr222_media::chunkCount(size);
    QCoro::Task<Dqr222UploadOutput> uploader = runUploader(line, port, path, name, size, command, kind, timing);
    QCoro::Task<Dqr222UploadOutput> bounded = limited(line, std::move(uploader), limit);
    Dqr222UploadOutput output = co_await std::move(bounded);
    co_return output;
}

} // namespace dqr222_media_exchange
