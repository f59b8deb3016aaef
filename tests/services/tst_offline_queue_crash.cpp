#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#ifndef KOVRA_OFFLINE_QUEUE_CRASH_HELPER
#error "KOVRA_OFFLINE_QUEUE_CRASH_HELPER must name the helper program"
#endif

namespace {

struct Sale
{
    QString number;
    qint64 token = 0;
    bool operator==(const Sale &) const = default;
};

// Complete lines only: a line cut by the kill is not there at all.
QList<QStringList> takeLines(QByteArray &buffer)
{
    QList<QStringList> lines;
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        lines.append(QString::fromUtf8(buffer.left(end)).split(u' '));
        buffer.remove(0, end + 1);
    }
    return lines;
}

} // namespace

// The helper queues sales until SIGKILL hits it at a random moment; every
// restart must find every sale whose enqueue had returned, unchanged, and no
// local number or token twice.
class TestOfflineQueueCrash : public QObject
{
    Q_OBJECT

    QHash<QString, Sale> confirmed; // sales whose enqueue returned
    QString lastConfirmed;

    // Checks what a restarted helper printed before READY.
    void checkRestart(const QList<QStringList> &lines, int kill)
    {
        QHash<QString, Sale> rows;
        QSet<QString> numbers;
        QSet<qint64> tokens;
        qint64 count = -1;
        for (const QStringList &line : lines) {
            if (line.first() == u"ROW") {
                QCOMPARE(line.size(), 5);
                QVERIFY2(line.at(4) == u"1", qPrintable(QStringLiteral("kill %1: row %2 damaged").arg(kill).arg(line.at(1))));
                const Sale sale{line.at(2), line.at(3).toLongLong()};
                QVERIFY2(!numbers.contains(sale.number), qPrintable(QStringLiteral("kill %1: number %2 twice").arg(kill).arg(sale.number)));
                QVERIFY2(!tokens.contains(sale.token), qPrintable(QStringLiteral("kill %1: token %2 twice").arg(kill).arg(sale.token)));
                numbers.insert(sale.number);
                tokens.insert(sale.token);
                rows.insert(line.at(1), sale);
            } else if (line.first() == u"COUNT") {
                count = line.at(1).toLongLong();
            } else if (line.first() == u"AGAIN") {
                QCOMPARE(line.at(1), lastConfirmed);
                QCOMPARE((Sale{line.at(2), line.at(3).toLongLong()}), confirmed.value(lastConfirmed));
            }
        }
        QCOMPARE(count, rows.size()); // no row unreadable
        for (auto it = confirmed.cbegin(); it != confirmed.cend(); ++it) {
            QVERIFY2(rows.contains(it.key()), qPrintable(QStringLiteral("kill %1: sale %2 lost").arg(kill).arg(it.key())));
            QCOMPARE(rows.value(it.key()), it.value());
        }
        // A rolled-back enqueue gives its token back, so the tokens stay 1..n.
        for (qint64 token = 1; token <= rows.size(); ++token)
            QVERIFY2(tokens.contains(token), qPrintable(QStringLiteral("kill %1: token %2 missing").arg(kill).arg(token)));
    }

    void confirm(const QStringList &line)
    {
        if (line.first() != u"DONE" || line.size() != 4)
            return;
        const Sale sale{line.at(2), line.at(3).toLongLong()};
        QVERIFY2(!confirmed.contains(line.at(1)), "a new key was confirmed twice");
        confirmed.insert(line.at(1), sale);
        lastConfirmed = line.at(1);
    }

private slots:
    void everyReturnedSaleSurvivesSigkill()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("databases/pos.db"));
        QRandomGenerator random(QRandomGenerator::global()->generate());
        constexpr int kills = 60;
        constexpr int salesBeforeKill = 3;
        QElapsedTimer clock;
        clock.start();

        for (int kill = 0; kill <= kills; ++kill) {
            QProcess helper;
            helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList args{file};
            if (!lastConfirmed.isEmpty())
                args.append(lastConfirmed);
            helper.start(QStringLiteral(KOVRA_OFFLINE_QUEUE_CRASH_HELPER), args);
            QVERIFY2(helper.waitForStarted(60000), qPrintable(helper.errorString()));

            QByteArray buffer;
            // Every fifth kill lands while the helper opens the file and reads
            // the queue back, the others while it queues sales.
            const bool early = kill % 5 == 4 && kill < kills;
            QList<QStringList> startup;
            QList<QStringList> afterReady;
            bool ready = false;
            if (early) {
                QThread::msleep(random.bounded(5, 40));
            } else {
                QDeadlineTimer deadline(60000); // stands for "never"
                while (!ready && !deadline.hasExpired()) {
                    helper.waitForReadyRead(100);
                    buffer += helper.readAllStandardOutput();
                    for (const QStringList &line : takeLines(buffer)) {
                        QVERIFY2(line.first() != u"ERROR", qPrintable(line.join(u' ')));
                        if (ready)
                            afterReady.append(line);
                        else if (line.first() == u"READY")
                            ready = true;
                        else
                            startup.append(line);
                    }
                    QVERIFY2(helper.state() == QProcess::Running || ready, "helper ended early");
                }
                QVERIFY2(ready, "helper never got ready");
                checkRestart(startup, kill);
                if (QTest::currentTestFailed())
                    return;
                for (const QStringList &line : std::as_const(afterReady))
                    confirm(line);
                if (kill == kills) { // the last start only checks
                    helper.kill();
                    QVERIFY(helper.waitForFinished(60000));
                    break;
                }
                // A count of new sales, not a time: a slow helper (a loaded
                // machine, a sanitizer build) reaches it later, never fewer.
                const qsizetype target = confirmed.size() + random.bounded(salesBeforeKill, 2 * salesBeforeKill);
                QDeadlineTimer salesDeadline(60000); // stands for "never"
                while (confirmed.size() < target && !salesDeadline.hasExpired()
                       && helper.state() == QProcess::Running) {
                    helper.waitForReadyRead(100);
                    buffer += helper.readAllStandardOutput();
                    for (const QStringList &line : takeLines(buffer)) {
                        QVERIFY2(line.first() != u"ERROR", qPrintable(line.join(u' ')));
                        confirm(line);
                    }
                }
                QVERIFY2(confirmed.size() >= target, "the helper stopped confirming sales");
                // Then the kill lands at a random point of a later sale.
                QThread::msleep(random.bounded(0, 5));
            }

            helper.kill(); // SIGKILL
            QVERIFY(helper.waitForFinished(60000));
            buffer += helper.readAllStandardOutput();
            for (const QStringList &line : takeLines(buffer)) {
                if (!ready && line.first() == u"READY")
                    ready = true;
                else if (ready)
                    confirm(line);
            }
        }
        qInfo("%d kills, %lld sales confirmed, %lld ms", kills, qint64(confirmed.size()), clock.elapsed());
        // Each of the 48 kills during the queueing came after at least
        // salesBeforeKill confirmed sales.
        QVERIFY2(confirmed.size() >= (kills - kills / 5) * salesBeforeKill, "too few sales to say anything");
    }
};

QTEST_GUILESS_MAIN(TestOfflineQueueCrash)
#include "tst_offline_queue_crash.moc"
