/*
 * Starts a loopback printer that writes each received job to a numbered file. The folder is made
 * before the port is opened, so a failure there leaves no listener behind; afterwards the work
 * happens in the jobReceived handler.
 */
#include "demo_server/demo_printer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <memory>

#include "support/loopback_printer.h"

namespace demo {

bool startDemoPrinter(QObject *owner, quint16 port, const QString &folder, quint16 *listening)
{
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "kovra-demo-server: cannot create the printer jobs folder " << folder << Qt::endl;
        return false;
    }
    auto *printer = new LoopbackPrinter(port, owner);
    printer->setKeepJobs(false); // the files are the record
    if (!printer->isListening()) {
        QTextStream(stderr) << "kovra-demo-server: no demo printer, cannot listen on 127.0.0.1:" << port << " ("
                            << printer->errorString() << ")" << Qt::endl;
        return false;
    }
    if (listening)
        *listening = printer->port();
    const QString jobsFolder = QDir(folder).absolutePath();
    auto saved = std::make_shared<int>(0);
    // The counter sits behind a shared pointer because a lambda's captured copies are read-only,
    // while this number has to grow from job to job.
    QObject::connect(printer, &LoopbackPrinter::jobReceived, printer, [jobsFolder, saved](const QByteArray &bytes) {
        if (bytes.isEmpty() || bytes == QByteArray("\x10\x04\x04", 3))
            return;
        QString path;
        // Skips numbers already on disk, so a restart adds to earlier jobs: with job-0001.prn
        // present, the first new one is job-0002.prn.
        do {
            path = QDir(jobsFolder).filePath(QStringLiteral("job-%1.prn").arg(++*saved, 4, 10, QLatin1Char('0')));
        } while (QFile::exists(path));
        // The job appears under its final name only on commit, never half written.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            QTextStream(stderr) << "kovra-demo-server: printer job not saved to " << path << Qt::endl;
            return;
        }
        QTextStream(stdout) << "Printer job saved: " << path << " (" << bytes.size() << " bytes)" << Qt::endl;
    });
    return true;
}

} // namespace demo
