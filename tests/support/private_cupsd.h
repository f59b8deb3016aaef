#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A print scheduler of the test's own, on a Unix socket in a temporary
// folder, with raw queues whose jobs land in files there. libcups of this
// process is pointed at it for the scheduler's life; the machine's own
// scheduler is never touched.
class PrivateCupsd
{
public:
    PrivateCupsd() = default;
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd &) = delete;
    PrivateCupsd &operator=(const PrivateCupsd &) = delete;

    // Empty when the scheduler runs; else why it could not start (no cupsd
    // binary, a failed start), for the test to skip or fail with.
    QString start();
    void stop();

    // A raw queue whose jobs are appended to outputFile(queue).
    bool addRawQueue(const QString &queue);
    // A raw queue of a TCP printer on 127.0.0.1 at that port; while nobody
    // accepts there, the printer does not answer and its jobs stay held.
    bool addSocketQueue(const QString &queue, quint16 port);
    bool deleteQueue(const QString &queue);
    // Stopped: the queue takes jobs and holds them.
    bool disableQueue(const QString &queue);
    bool enableQueue(const QString &queue);
    // Refusing: the queue takes no new job.
    bool rejectQueue(const QString &queue);
    bool acceptQueue(const QString &queue);
    // The jobs the queue holds or prints now; -1 when it cannot be read.
    int activeJobs(const QString &queue);
    QString outputFile(const QString &queue) const;
    // What the queue's jobs wrote so far, waiting up to timeoutMs for size bytes.
    QByteArray waitForOutput(const QString &queue, qsizetype size, int timeoutMs = 10000) const;
    QString socketPath() const;

private:
    bool runTool(const QString &tool, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> dir;
    QProcess cupsd;
    QByteArray previousServer;
    bool serverSet = false;
    QString tool(const char *name) const;

    QString lpadmin;
    QString cupsdisable;
};
