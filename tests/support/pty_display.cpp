/*
 * Plays serial displays on the master side of pseudo-terminals while the code under test opens the
 * slave side. PtyDisplay owns the pair and passes on whatever bytes arrive. ScriptedDqr222 reads
 * them as command lines and binary transfers and writes answers back, while FakeDq11 cuts them
 * into frames of fixed size and sends nothing. Both keep a buffer, because one arrival may hold
 * part of a message or several. Reading hangs on a socket notifier, so the event loop has to run
 * for anything to arrive.
 */
#include "support/pty_display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace {

// The serial layer locks a port by its name (LCK..pts_N) in the system's lock
// folder. On a shared machine another program may be set to open a pts path
// whose pseudo-terminal has gone: it opens whatever pair is given that number
// next, holds its lock and writes into it. Every number seen locked by another
// live process is kept from the displays of this process: a pair given such a
// number is parked (held open, unused) for the rest of the process.
const char *const lockFolders[] = {"/var/lock", "/run/lock", "/tmp", "/var/tmp"};

// Names are only ever added, so a number seen locked once is avoided for the rest of the process,
// even after that lock has gone.
QSet<QString> &contendedNames()
{
    static QSet<QString> names;
    return names;
}

// Expects the process id as decimal text on the lock file's first line. A file that cannot be read
// or holds no number counts as not held.
bool heldByAnotherProcess(const QString &lockPath)
{
    QFile lock(lockPath);
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = QString::fromLatin1(lock.readLine()).trimmed().toLongLong(&ok);
    // Signal 0 delivers nothing and only tests whether the process can be signalled, so a stale
    // lock whose owner has died does not count. Locks of this process are its own displays' and
    // are left out.
    return ok && pid > 0 && pid != QCoreApplication::applicationPid() && ::kill(pid_t(pid), 0) == 0;
}

void noteContendedNames()
{
    for (const char *folder : lockFolders) {
        const QDir dir(QString::fromLatin1(folder));
        const QStringList locks = dir.entryList({QStringLiteral("LCK..pts_*")}, QDir::Files | QDir::System);
        for (const QString &lock : locks) {
            bool number = false;
            lock.mid(9).toInt(&number); // not "LCK..pts_3.rmlock"
            if (number && heldByAnotherProcess(dir.filePath(lock)))
                contendedNames().insert(lock.mid(5)); // "pts_3"
        }
    }
}

bool contended(const QString &slavePath)
{
    // Brings the path to the form taken from the lock names: "/dev/pts/3" becomes "pts/3", then
    // "pts_3".
    return contendedNames().contains(slavePath.mid(5).replace(u'/', u'_')); // "/dev/pts/3"
}

// Both ends stay open on purpose: closing them would free the number, and the next openpty() could
// be given it again.
struct ParkedPair
{
    int master;
    int slave;
};

std::vector<ParkedPair> &parked()
{
    static std::vector<ParkedPair> pairs;
    return pairs;
}

} // namespace

PtyDisplay::PtyDisplay(QObject *parent)
    : QObject(parent)
{
    char name[256] = {};
    int master = -1;
    int slave = -1;
    // Scanned anew for each display, since another program may have taken a lock since the last
    // one.
    noteContendedNames();
    for (int attempt = 0;; ++attempt) {
        // m_master stays -1, so isValid() is false and the slave path is empty.
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        // Attempts 0 to 15 may each park a contended pair; the seventeenth pair is taken whatever
        // its number, so the loop always ends.
        if (attempt >= 16 || !contended(QString::fromLocal8Bit(name)))
            break;
        parked().push_back({master, slave});
    }
    // Raw mode turns off echo, line editing and newline translation. Without it the terminal would
    // alter binary frames and send the display's own answers back to it.
    termios raw {};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    // Held open so the master never reads a hang-up between two opens of the port.
    m_slave = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyDisplay::readMaster);
}

PtyDisplay::~PtyDisplay()
{
    unplug();
}

void PtyDisplay::unplug()
{
    // The notifier watches the master descriptor, so it has to go before that is closed.
    m_notifier.reset();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Marks the pair as closed: a second call, such as the destructor's, closes nothing, and
    // writeToSlave() drops its bytes.
    m_slave = m_master = -1;
}

void PtyDisplay::writeToSlave(const QByteArray &bytes)
{
    if (m_master >= 0 && !bytes.isEmpty()) {
        const ssize_t written = ::write(m_master, bytes.constData(), size_t(bytes.size()));
        Q_UNUSED(written);
    }
}

void PtyDisplay::readMaster()
{
    char chunk[65536];
    // The master is non-blocking, so the read fails once nothing is left and the loop ends instead
    // of hanging the test. Where one chunk ends says nothing about where a message ends.
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        emit bytesArrived(QByteArray(chunk, qsizetype(n)));
    }
}

// --- ScriptedDqr222 ----------------------------------------------------------------

ScriptedDqr222::ScriptedDqr222(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
    connect(&m_pty, &PtyDisplay::bytesArrived, this, &ScriptedDqr222::take);
}

QByteArray ScriptedDqr222::defaultAnswer(const QString &command)
{
    if (command.startsWith(QLatin1String("DisplayQRCodeScreen**")))
        return "QR Code Generation started\r\n";
    if (command.startsWith(QLatin1String("billjson**")))
        return "Bill received\r\n";
    if (command.startsWith(QLatin1String("startsendingfile")))
        return "File received\r\n";
    if (command == QLatin1String("stoprotation"))
        return "Rotation mode stopped.\r\n";
    // Any other command is acknowledged by its name, the part before the first "**": "volume**5"
    // gives "ok volume".
    return "ok " + command.section(QLatin1String("**"), 0, 0).toUtf8() + "\r\n";
}

QStringList ScriptedDqr222::texts() const
{
    QStringList out;
    for (const Command &c : m_commands)
        out << c.text;
    return out;
}

int ScriptedDqr222::count(const QString &prefix) const
{
    int n = 0;
    for (const Command &c : m_commands)
        n += c.text.startsWith(prefix) ? 1 : 0;
    return n;
}

QByteArray ScriptedDqr222::fileInfo(bool audio) const
{
    // Entries come in name order, as QMap keeps them. One image "a.jpg" of 3 bytes gives
    // {"images":[{"filename":"a.jpg","size":3}],"availableBytes":1966080}. The free space is the
    // field as the test set it; uploads do not lower it.
    QByteArray out = audio ? "{\"mp3files\":[" : "{\"images\":[";
    const QMap<QString, QByteArray> &files = audio ? sounds : images;
    bool first = true;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"filename\":\"" + it.key().toUtf8() + "\",\"size\":" + QByteArray::number(it.value().size()) + '}';
    }
    out += "],\"availableBytes\":" + QByteArray::number(availableBytes) + "}\r\n";
    return out;
}

QByteArray ScriptedDqr222::answerFor(const QString &line)
{
    // A responder takes over completely: with one set, file information is not listed and a delete
    // command removes nothing unless the responder does it.
    if (responder)
        return responder(line);
    if (line == QLatin1String("fileinfo") || line == QLatin1String("fileinfomp3"))
        return infoNoise + fileInfo(line.endsWith(QLatin1String("mp3")));
    // "delete**images**" is 16 characters long, so the rest is the file name. The command then
    // gets the ordinary acknowledgement, whether or not that file existed.
    if (line.startsWith(QLatin1String("delete**images**")))
        images.remove(line.mid(16));
    return defaultAnswer(line);
}

void ScriptedDqr222::take(const QByteArray &bytes)
{
    m_buffer += bytes;
    // Takes as much from the buffer as it can, in one of three states: inside an upload, inside a
    // file transfer, or at a command line. The binary states come first because their bytes may
    // contain '\n' and must not be read as commands.
    for (;;) {
        if (m_uploadRemaining > 0) {
            // Fills the current chunk up to 1024 bytes but never past the end of the upload. An
            // upload of 2500 bytes is taken as 1024, 1024 and 452, with an answer after each.
            const qsizetype want = std::min<qsizetype>(1024 - m_chunk.size(), m_uploadRemaining);
            const qsizetype n = std::min(want, m_buffer.size());
            m_chunk += m_buffer.left(n);
            m_buffer.remove(0, n);
            m_uploadRemaining -= n;
            // The chunk is still short and more is due, so wait for the next arrival. A short last
            // chunk goes on, since nothing remains.
            if (m_chunk.size() < 1024 && m_uploadRemaining > 0)
                return;
            m_uploadBytes += m_chunk;
            m_chunk.clear();
            ++m_chunks;
            if (m_uploadRemaining == 0)
                (m_uploadAudio ? sounds : images).insert(m_uploadName, m_uploadBytes);
            const QByteArray ack = chunkAck ? chunkAck(m_chunks) : QByteArray("ok\r\n");
            // A chunk it did not take ends the transfer, as the device gives up on it.
            if (!ack.trimmed().endsWith("ok"))
                m_uploadRemaining = 0;
            m_pty.writeToSlave(ack);
            continue;
        }
        if (m_fileRemaining > 0) {
            // This transfer is taken whole, without answers in between. Its bytes go to the
            // command recorded last, which is the one that started it, and the answer and the
            // signal wait for the final byte.
            const qsizetype n = std::min(m_fileRemaining, m_buffer.size());
            m_commands.last().file += m_buffer.left(n);
            m_buffer.remove(0, n);
            m_fileRemaining -= n;
            if (m_fileRemaining > 0)
                return;
            const QString done = m_commands.last().text;
            m_pty.writeToSlave(responder ? responder(done) : defaultAnswer(done));
            emit commandReceived(done);
            continue;
        }
        const qsizetype end = m_buffer.indexOf('\n');
        // An incomplete line stays in the buffer until its newline arrives.
        if (end < 0)
            return;
        const QString line = QString::fromUtf8(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
        // Recorded before any answer, so the time is that of the complete line and a responder
        // already finds the command in the list.
        m_commands.append({line, m_clock.elapsed(), {}});
        if (line.startsWith(QLatin1String("startsendingfile "))) {
            // The third word is the size: "startsendingfile a.jpg 5000" gives 5000. A missing or
            // zero size falls through and is answered at once like a plain command.
            m_fileRemaining = line.section(u' ', 2, 2).toLongLong();
            if (m_fileRemaining > 0)
                continue;
        }
        // The line "sending**a.jpg**2500" carries the name and the size. It gets no answer of its
        // own; the sender hears back only after the first chunk.
        if (line.startsWith(QLatin1String("sending**")) || line.startsWith(QLatin1String("sendingaudio**"))) {
            m_uploadAudio = line.startsWith(QLatin1String("sendingaudio"));
            m_uploadName = line.section(QLatin1String("**"), 1, 1);
            m_uploadRemaining = line.section(QLatin1String("**"), 2, 2).toLongLong();
            m_uploadBytes.clear();
            m_chunk.clear();
            m_chunks = 0;
            emit commandReceived(line);
            continue;
        }
        // The answer is written before the signal, so a test that waits for commandReceived()
        // knows the reply is already on its way.
        m_pty.writeToSlave(answerFor(line));
        emit commandReceived(line);
    }
}

// --- FakeDq11 --------------------------------------------------------------------------

FakeDq11::FakeDq11(QObject *parent)
    : QObject(parent)
{
    connect(&m_pty, &PtyDisplay::bytesArrived, this, [this](const QByteArray &bytes) {
        m_buffer += bytes;
        constexpr qsizetype frameLength = 320 * 480 * 2;
        // A frame is 320 * 480 * 2 = 307,200 bytes. If 400,000 bytes have come in, one frame is
        // taken and 92,800 stay pending for the next.
        while (m_buffer.size() >= frameLength) {
            m_frames.append(m_buffer.left(frameLength));
            m_buffer.remove(0, frameLength);
            emit frameReceived(int(m_frames.size() - 1));
        }
    });
}

QImage FakeDq11::decode(const QByteArray &frame)
{
    QImage image(320, 480, QImage::Format_RGB888);
    const auto *in = reinterpret_cast<const unsigned char *>(frame.constData());
    // Expects a whole frame and does not check its length. The first bytes received fill row 479,
    // the bottom one.
    for (int y = 479; y >= 0; --y) {
        for (int x = 0; x < 320; ++x) {
            const quint16 v = quint16((in[0] << 8) | in[1]);
            in += 2;
            // Widens 5, 6 and 5 bits to 8 by shifting, so the low bits stay zero: bytes FF FF
            // decode to 248, 252, 248 and not to pure white. Comparisons with the drawn colours
            // need that tolerance.
            image.setPixel(x, y, qRgb((v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3));
        }
    }
    return image;
}
