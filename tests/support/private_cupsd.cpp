/*
 * Runs a cupsd that belongs to the test process out of a temporary folder and drives it with the
 * CUPS command-line tools. start() lays out the folder, the configuration and two backend scripts,
 * launches the daemon, waits for its socket and then points CUPS_SERVER at it. The queue methods
 * come after that, since they hand the socket path to each tool. A job goes through the scheduler
 * to a backend script, which appends it to a file under out/ or sends it over TCP, and
 * waitForOutput() polls that file. stop() restores the environment and ends the daemon.
 */
#include "support/private_cupsd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

namespace {

const QStringList sbinFolders{QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")};

// Searches PATH first, then the sbin folders, which an ordinary user's PATH may leave out although
// cupsd is commonly installed there. Empty when neither has the tool.
QString findTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, sbinFolders) : found;
}

// Replaces what the file held. A short write counts as a failure, and the mode is set explicitly
// afterwards so that the process's umask has no say in it.
bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return false;
    file.close();
    return file.setPermissions(permissions);
}

// The scheduler hands each job to this backend: the device address after
// "kovra:" is the file the raw bytes are appended to. (Debian's scheduler
// finishes a raw job to a file: device without writing it unless the
// separate filter package is installed, so the queues use a backend of their own.)
const QByteArray backendScript = "#!/bin/sh\n"
                                 "out=\"${DEVICE_URI#kovra:}\"\n"
                                 "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n";

// A raw TCP printer as the system's socket backend drives one: it waits for
// the printer to answer, then sends the job and hangs up. A port nobody
// accepts on is a printer that does not answer; the job stays "processing"
// until the printer is back or the job is cancelled.
const QByteArray socketBackendScript =
    "#!/bin/bash\n"
    "target=\"${DEVICE_URI#socket://}\"; target=\"${target%%/*}\"\n"
    "host=\"${target%:*}\"; port=\"${target##*:}\"\n"
    "job=\"$6\"\n"
    "if [ -z \"$job\" ]; then job=\"$(mktemp)\"; cat > \"$job\"; fi\n"
    "until { exec 3<>\"/dev/tcp/$host/$port\"; } 2>/dev/null; do\n"
    "  echo \"STATE: +connecting-to-device\" >&2\n"
    "  echo \"INFO: The printer does not answer.\" >&2\n"
    "  sleep 0.5\n"
    "done\n"
    "echo \"STATE: -connecting-to-device\" >&2\n"
    "cat \"$job\" >&3\n"
    "exec 3>&-\n"
    "exit 0\n";

} // namespace

PrivateCupsd::~PrivateCupsd()
{
    // The temporary folder is removed after this, when dir is destroyed, so the daemon is told to
    // stop while its files still exist.
    stop();
}

QString PrivateCupsd::socketPath() const
{
    // Empty before start() has made the folder. The name must match the Listen line written into
    // cupsd.conf.
    return dir ? dir->filePath(QStringLiteral("cups.sock")) : QString();
}

QString PrivateCupsd::outputFile(const QString &queue) const
{
    // Needs the folder from start(). A queue named "receipt" gets out/receipt.prn below it.
    return dir->filePath(QStringLiteral("out/") + queue + QStringLiteral(".prn"));
}

QString PrivateCupsd::start()
{
    const QString binary = findTool(QStringLiteral("cupsd"));
    lpadmin = findTool(QStringLiteral("lpadmin"));
    cupsdisable = findTool(QStringLiteral("cupsdisable"));
    // Checked before anything is created, so a machine without CUPS gets the message and no
    // leftover folder.
    if (binary.isEmpty() || lpadmin.isEmpty() || cupsdisable.isEmpty())
        return QStringLiteral("no print scheduler on this machine (cupsd, lpadmin and cupsdisable come with "
                              "cups-daemon and cups-client; scripts/install-deps installs them)");
    // The socket lies in this folder and Linux limits a Unix socket path to about 108 bytes, so
    // the folder name has to stay short.
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kovra-cupsd-XXXXXX"));
    if (!dir->isValid())
        return QStringLiteral("no temporary folder for the scheduler");
    const QString root = dir->path();
    for (const char *sub : {"spool", "cache", "state", "log", "tmp", "out", "bin/backend"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The scheduler drops to its own user for backends it does not own
    // privately; the folders it reads and writes must let it.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    // QTemporaryDir makes its folder for the owner alone, which would keep a backend running as
    // another user from reaching anything below it.
    QFile::setPermissions(root, open);
    QFile::setPermissions(root + QStringLiteral("/bin"), open);
    QFile::setPermissions(root + QStringLiteral("/bin/backend"), open);
    // The backend creates the .prn files itself, possibly as another user, so this folder must be
    // writable for everyone.
    QFile::setPermissions(root + QStringLiteral("/out"), open | QFile::WriteGroup | QFile::WriteOther);
    // ServerBin below points at this bin folder, so the scheduler looks there for its helper
    // programs too. The link supplies the system's own, while bin/backend holds just the two
    // scripts.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + QStringLiteral("/bin/daemon"));
    const QByteArray r = root.toUtf8();
    // Listens on the Unix socket alone and asks for no login, so lpadmin can add queues without a
    // password prompt.
    const QByteArray conf = "Listen " + r + "/cups.sock\n"
                            "LogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // Moves the spool, cache, state, temporary and log paths under the test's folder, away from
    // the system's.
    const QByteArray files = "SystemGroup root\nServerRoot " + r + "\nServerBin " + r + "/bin\nRequestRoot " + r
        + "/spool\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r
        + "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r + "/log/page_log\n";
    const auto privateFile = QFile::ReadOwner | QFile::WriteOwner;
    // The scripts get no permissions for group or others: CUPS runs such a backend as root when
    // the daemon is root, and otherwise switches to its unprivileged user.
    if (!writeFile(root + QStringLiteral("/cupsd.conf"), conf, privateFile | QFile::ReadGroup | QFile::ReadOther)
        || !writeFile(root + QStringLiteral("/cups-files.conf"), files, privateFile | QFile::ReadGroup | QFile::ReadOther)
        || !writeFile(root + QStringLiteral("/bin/backend/kovra"), backendScript, privateFile | QFile::ExeOwner)
        || !writeFile(root + QStringLiteral("/bin/backend/socket"), socketBackendScript, privateFile | QFile::ExeOwner))
        return QStringLiteral("could not write the scheduler's configuration");

    cupsd.setProgram(binary);
    // With -f the daemon stays in the foreground. Without it cupsd would fork away, and QProcess
    // would lose the process that stop() has to end.
    cupsd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                        QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cupsd.start();
    if (!cupsd.waitForStarted(5000))
        return QStringLiteral("cupsd did not start: ") + cupsd.errorString();
    // waitForStarted() tells only that the program was launched; the socket file shows that it
    // listens. A daemon that is too slow may still be running when this returns an error, and
    // stop() ends it.
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socketPath())) {
        if (deadline.hasExpired() || cupsd.state() != QProcess::Running) {
            QFile log(root + QStringLiteral("/log/error_log"));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("cupsd gave no socket: ") + QString::fromUtf8(log.readAll().right(600));
        }
        QThread::msleep(20);
    }
    // Saved before it is overwritten. serverSet is raised only here, so a start() that failed
    // earlier leaves stop() nothing to restore.
    previousServer = qgetenv("CUPS_SERVER");
    serverSet = true;
    // libcups reads this afresh on every new thread, and each print call runs on one.
    qputenv("CUPS_SERVER", socketPath().toUtf8());
    return {};
}

void PrivateCupsd::stop()
{
    if (serverSet) {
        // qgetenv() gives a null array for an unset variable and an empty one for a variable set
        // to nothing, so both states are put back as they were.
        if (previousServer.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", previousServer);
        serverSet = false;
    }
    if (cupsd.state() != QProcess::NotRunning) {
        cupsd.terminate();
        // Asks politely first, and kills the daemon if it has not ended within five seconds.
        if (!cupsd.waitForFinished(5000)) {
            cupsd.kill();
            cupsd.waitForFinished(2000);
        }
    }
}

bool PrivateCupsd::runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The server is named with -h, so the tool reaches this scheduler whatever CUPS_SERVER says.
    process.start(tool, QStringList{QStringLiteral("-h"), socketPath()} + arguments);
    // A tool that cannot start, runs longer than ten seconds, crashes or exits with another code
    // than 0 gives false.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PrivateCupsd::addRawQueue(const QString &queue)
{
    // After -p, -E enables the queue and lets it accept jobs; placed before -p it would ask for
    // encryption instead. The scheme "kovra:" selects the backend script of that name, which
    // strips it to get the file path.
    return runTool(lpadmin, {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("kovra:") + outputFile(queue)});
}

bool PrivateCupsd::addSocketQueue(const QString &queue, quint16 port)
{
    return runTool(lpadmin, {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                             QStringLiteral("socket://127.0.0.1:%1").arg(port)});
}

bool PrivateCupsd::disableQueue(const QString &queue)
{
    return runTool(cupsdisable, {queue});
}

QString PrivateCupsd::tool(const char *name) const
{
    // Looked up at each call, unlike the two paths start() keeps. A tool that is not found gives
    // an empty path, and runTool() then returns false.
    return findTool(QString::fromLatin1(name));
}

bool PrivateCupsd::deleteQueue(const QString &queue)
{
    // Only the queue goes. Its output file stays, so a queue added again under the same name
    // appends to the old bytes.
    return runTool(lpadmin, {QStringLiteral("-x"), queue});
}

bool PrivateCupsd::enableQueue(const QString &queue)
{
    // Undoes disableQueue() but not rejectQueue(): printing jobs and accepting them are separate
    // switches in CUPS.
    return runTool(tool("cupsenable"), {queue});
}

bool PrivateCupsd::rejectQueue(const QString &queue)
{
    return runTool(tool("cupsreject"), {queue});
}

bool PrivateCupsd::acceptQueue(const QString &queue)
{
    return runTool(tool("cupsaccept"), {queue});
}

int PrivateCupsd::activeJobs(const QString &queue)
{
    QProcess lpstat;
    lpstat.start(tool("lpstat"), {QStringLiteral("-h"), socketPath(), QStringLiteral("-o"), queue});
    if (!lpstat.waitForFinished(10000) || lpstat.exitStatus() != QProcess::NormalExit)
        return -1;
    const QByteArray listed = lpstat.readAllStandardOutput().trimmed();
    // One line per job, and trimming took the last newline: two jobs leave one '\n', so 1 + 1 = 2.
    // Empty output needs its own case, or it would count as one job.
    return listed.isEmpty() ? 0 : int(listed.count('\n') + 1);
}

QByteArray PrivateCupsd::waitForOutput(const QString &queue, qsizetype size, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray bytes;
    // Reads at least once, even with a timeout of 0, and opens the file anew each round because
    // the backend may not have created it yet. On timeout the caller gets the shorter bytes, so it
    // must compare them itself.
    do {
        QFile file(outputFile(queue));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (bytes.size() >= size)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return bytes;
}
