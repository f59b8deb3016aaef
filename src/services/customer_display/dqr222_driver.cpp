/*
 * Decides what the DQR-222 shows (ready screen, cart, payment QR or result) and sends it over a
 * serial link. Display writes go through one queue, and m_displayGeneration numbers the current
 * screen: a change that takes over the display raises it, and work holding an older number gives
 * up. m_paymentActive holds carts back until returnHomeAfterResult lets writeReady show the kept
 * cart or the ready screen. m_readyPort names the port where that last succeeded; clearing it
 * makes the screen due again. Coroutines watch the driver through a QPointer, as it may be
 * destroyed while they wait.
 */
#include "services/customer_display/dqr222_driver.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

#include <QCoroSignal>
#include <QCoroTimer>

#include "services/customer_display/display_tasks.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dqr222_commands.h"
#include "services/customer_display/dqr222_port_discovery.h"
#include "services/customer_display/serial_port_rule.h"
#include "services/customer_display/display_log.h"
#include "utils/pos_errors.h"

Q_LOGGING_CATEGORY(lcDqr222, "KOVRA.DQR222")

namespace {

using display_tasks::errorText;
using display_tasks::detach;

using std::chrono::milliseconds;
namespace cmd = dqr222_commands;

// Searches the whole list, because bill, picture and payment commands are sent behind a
// "stoprotation".
bool startsWithAny(const QStringList &commands, const QString &prefix)
{
    return std::any_of(commands.begin(), commands.end(),
                       [&](const QString &c) { return c.startsWith(prefix, Qt::CaseInsensitive); });
}

} // namespace

// The connection is built from m_options.serial. Members are initialised in their order of
// declaration, so m_options must be declared ahead of m_connection.
Dqr222Driver::Dqr222Driver(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)),
      m_connection(std::make_unique<Dqr222SerialConnection>(m_options.serial))
{
    // A port finder given in the options takes the place of the built-in discovery.
    if (!m_options.discover)
        m_options.discover = dqr222_port_discovery::discover;
    m_paymentExpiryTimer.setSingleShot(true);
}

Dqr222Driver::~Dqr222Driver() = default;

Dqr222Driver &Dqr222Driver::instance()
{
    // Allocated once and not deleted, so the destructor does not run for this instance at program
    // exit.
    static Dqr222Driver *driver = new Dqr222Driver();
    return *driver;
}

// Shortens or stretches the retry pause, the payment expiry and the wait before going home
// together: with a timeScale of 0.1, 1000 ms become 100 ms.
milliseconds Dqr222Driver::scaled(milliseconds value) const
{
    return milliseconds(qRound64(double(value.count()) * m_options.timeScale));
}

// --- Queue -------------------------------------------------------------------------

QCoro::Task<void> Dqr222Driver::queueDqr222Operation(std::function<QCoro::Task<void>()> operation)
{
    // Queued work reaches into the driver: once it is gone, the work is refused.
    std::function<QCoro::Task<void>()> step = [self = QPointer<Dqr222Driver>(this),
                                               operation = std::move(operation)]() -> QCoro::Task<void> {
        // Throwing tells the waiting caller that its step did not run; queueCommandWrite drops its
        // stale writes quietly instead.
        if (!self)
            throw PosStateError(QStringLiteral("The customer display was closed."));
        co_await operation();
    };
    co_await m_queue.run<void>(std::move(step));
}

// Queues a step that does nothing: when it finishes, the steps queued ahead of it are through.
// This relies on the queue keeping its order.
QCoro::Task<void> Dqr222Driver::waitForDisplayWrites()
{
    std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
    co_await m_queue.run<void>(std::move(nothing));
}

// The generation is the one the caller saw when it chose the screen. The checks sit inside the
// step because the display may have moved on by the time its turn comes. A dropped write returns
// normally, so callers compare the generation again afterwards.
QCoro::Task<void> Dqr222Driver::queueCommandWrite(QString port, QStringList commands, int generation)
{
    QElapsedTimer queued;
    queued.start();
    std::function<QCoro::Task<void>()> step = [this, self = QPointer<Dqr222Driver>(this), port, commands, generation,
                                               queued]() -> QCoro::Task<void> {
        // A driver destroyed with writes queued drops them, like stale ones.
        if (!self || generation != m_displayGeneration)
            co_return;
        // A cart that was queued must not cover a payment QR.
        if (m_paymentActive && (startsWithAny(commands, cmd::billPrefix) || startsWithAny(commands, cmd::cartImagePrefix)))
            co_return;
        if (m_mediaBusy && commands.contains(cmd::startRotation))
            co_return;
        qCDebug(lcCustomerDisplayTrace).noquote() << "[DQR222][TIMING] queueWaitMs=" + QString::number(queued.elapsed());
        co_await writeCommands(port, commands);
    };
    co_await m_queue.run<void>(std::move(step));
}

QCoro::Task<void> Dqr222Driver::writeCommands(QString port, QStringList commands)
{
    // With announcements off the sound commands leave the list and the screen commands stay. If
    // nothing remains, the port is not touched.
    if (!CustomerVoiceService::instance().announcementsEnabled()) {
        commands.removeIf([](const QString &c) {
            return c == cmd::audioOn || c.startsWith(QLatin1String("setvolume**")) || c.startsWith(QLatin1String("play**"));
        });
    }
    if (commands.isEmpty())
        co_return;
    // Checked before the first byte goes out, since a line break inside a command would split it
    // in two. These argument errors leave the remembered ports and the link as they are.
    for (const QString &command : commands) {
        if (command.contains(u'\r') || command.contains(u'\n'))
            throw PosArgumentError(QStringLiteral("Commands must be single-line."));
    }
    if (!serial_port_rule::isAllowedPort(port))
        throw PosArgumentError(QStringLiteral("Invalid COM port"));
    QPointer<Dqr222Driver> self(this);
    QString response;
    try {
        response = co_await m_connection->writeCommands(port, commands);
    } catch (...) {
        // Keeps the error for getDqr222DisplayStatus to report, then forgets the port and closes
        // the link so that the next lookup can search afresh. The exception goes on to the caller,
        // which decides about a retry.
        if (self) {
            self->m_writeErrors.insert(port, errorText(std::current_exception()));
            self->m_readyPort.reset();
            self->m_knownPort.reset();
            self->m_connection->close();
        }
        throw;
    }
    if (!self)
        co_return;
    // The link carried it: an answer the display rejects is not a silent display.
    m_writeErrors.remove(port);
    // Stands outside the try block on purpose of order: an answer that is refused throws as well,
    // but neither closes the link nor records a write error.
    validateResponse(port, commands, response);
}

// The bill check comes first because its message steers writeReady. Words of rejection are looked
// for next, and a payment must also show a positive sign that the QR was drawn.
void Dqr222Driver::validateResponse(const QString &port, const QStringList &commands, const QString &response)
{
    qCDebug(lcCustomerDisplayTrace).noquote() << "[DQR222][SERIAL] port=" + port << "commands=" + QString::number(commands.size())
                       << "response=" + (response.isEmpty() ? QStringLiteral("<empty>") : response);
    if (startsWithAny(commands, cmd::billPrefix)) {
        static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
        const QStringList lines = response.split(lineBreaks);
        // One line of real output is enough: "Rotation mode stopped." alone does not count, but
        // followed by a line "OK" it does. A line reporting an error counts here too and is caught
        // by the rejection check below.
        const bool acknowledged = std::any_of(lines.begin(), lines.end(), [](const QString &line) {
            const QString trimmed = line.trimmed();
            return !trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("ESP32 Chip"))
                   && trimmed != QLatin1String("Rotation mode stopped.");
        });
        // writeReady searches for the words "did not acknowledge the bill" to switch to the
        // picture, so the wording here and there must change together.
        if (!acknowledged)
            throw PosStateError(QStringLiteral("DQR-222 did not acknowledge the bill on ") + port
                                + QStringLiteral("; received only startup/rotation output or no response."));
    }
    // Whole words in either case: "Invalid command" is a rejection, "errors" is not.
    static const QRegularExpression rejected(QStringLiteral("\\b(error|invalid|failed)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (rejected.match(response).hasMatch())
        throw PosStateError(QStringLiteral("DQR-222 rejected a display command: ") + response);
    static const QRegularExpression qrAck(QStringLiteral("QR\\s*Code\\s*Generation|displayqr\\.mp3"),
                                          QRegularExpression::CaseInsensitiveOption);
    // An empty answer fails here as well, so showDqr222PaymentQr does not report a QR as shown
    // without an acknowledgement.
    if (startsWithAny(commands, cmd::paymentPrefix) && !qrAck.match(response).hasMatch()) {
        QString message = QStringLiteral("DQR-222 did not acknowledge QR generation on ") + port + u'.';
        if (!response.isEmpty())
            message += QStringLiteral(" Response: ") + response;
        throw PosStateError(message);
    }
    qCDebug(lcCustomerDisplayTrace).noquote() << "DQR-222 acknowledged" << commands.size() << "command(s) on" << port + u'.';
}

// --- Port ----------------------------------------------------------------------------

std::optional<QString> Dqr222Driver::findDqr222Port(bool forceDiscovery)
{
    // The remembered port comes first, then that of the open link, and discovery last. Forcing
    // discovery skips both, which is how the status call notices an unplugged display.
    if (!forceDiscovery) {
        if (m_knownPort)
            return m_knownPort;
        if (m_connection->port())
            return m_connection->port();
    }
    // A failed search counts as no display, so callers have just the empty result to handle.
    try {
        return m_options.discover();
    } catch (...) {
        return std::nullopt;
    }
}

// Does more than report: it closes a link to a port that is no longer the right one, updates
// m_knownPort and starts the home screen when due. That work is detached, so the status returns
// without waiting for the display.
QCoro::Task<UsbDisplayStatus> Dqr222Driver::getDqr222DisplayStatus()
{
    const std::optional<QString> found = findDqr222Port(true);
    const std::optional<QString> open = m_connection->port();
    // The close goes through the queue so that it does not cut into a running write. The step
    // compares the port once more, because an earlier step may have opened another one by then.
    if (open && open != found) {
        const QString old = *open;
        std::function<QCoro::Task<void>()> closeOld = [this, old]() -> QCoro::Task<void> {
            if (m_connection->port() == old)
                m_connection->close();
            co_return;
        };
        detach(queueDqr222Operation(std::move(closeOld)));
    }
    UsbDisplayStatus status;
    if (!found) {
        // Drops what was tied to the lost port. With m_welcomePort empty, the welcome sound is due
        // again after the display is plugged back in.
        m_pendingPaymentQr.reset();
        m_knownPort.reset();
        m_welcomePort.reset();
        m_readyPort.reset();
        m_mediaBusy = false;
        m_writeErrors.clear();
        status.message = QStringLiteral("DQR-222 customer display is disconnected.");
        co_return status;
    }
    // Must be worked out before m_knownPort is overwritten, or a changed port would go unseen. The
    // second comparison catches a display on the same port whose last ready write failed or was
    // replaced.
    const bool homeDue = !m_paymentActive && (found != m_knownPort || m_readyPort != found);
    m_knownPort = found;
    if (homeDue)
        detach(showDqr222HomeIfIdle());
    status.port = found;
    // The port is there but its last write failed. It is reported as not answering until
    // writeCommands gets a write through and removes the entry.
    if (const auto failed = m_writeErrors.constFind(*found); failed != m_writeErrors.cend()) {
        status.message = QStringLiteral("DQR-222 customer display on ") + *found + QStringLiteral(" is not answering: ")
                         + *failed;
        co_return status;
    }
    status.connected = true;
    status.message = QStringLiteral("DQR-222 customer display connected on ") + *found + u'.';
    co_return status;
}

// --- Ready state and cart ------------------------------------------------------------------

QCoro::Task<void> Dqr222Driver::writeReady(QString port, int generation)
{
    // Shows the kept cart if there is one, otherwise the ready screen with its slides. Failures
    // are thrown to the caller, which owns the retry or the log line.
    QPointer<Dqr222Driver> self(this);
    if (!m_desiredCart) {
        std::function<QCoro::Task<void>()> ready = [this, port, generation]() -> QCoro::Task<void> {
            if (generation != m_displayGeneration || m_mediaBusy)
                co_return;
            QStringList commands{cmd::audioOn, cmd::volume18};
            // The port is noted after the write has succeeded, so the sound plays once per
            // connected port and stays due after a failed attempt.
            if (m_welcomePort != port)
                commands << cmd::welcomeSound;
            commands << cmd::slideTimer << cmd::startRotation;
            co_await writeCommands(port, commands);
            m_welcomePort = port;
        };
        co_await queueDqr222Operation(std::move(ready));
    } else {
        // Once a native bill has gone unacknowledged, later carts start with the picture; nothing
        // in this file sets the flag back.
        bool asImage = m_jpegCartFallback;
        // Copied because m_desiredCart can change while the write is waiting.
        const QString bill = *m_desiredCart;
        if (!asImage) {
            try {
                const QStringList commands{cmd::stopRotation, bill};
                co_await queueCommandWrite(port, commands, generation);
            } catch (const PosStateError &error) {
                // Just the missing acknowledgement leads to the picture. A rejected command is
                // thrown on, so that drainCartDisplay can retry it.
                if (!error.message().contains(QLatin1String("did not acknowledge the bill")))
                    throw;
                if (!self)
                    co_return;
                self->m_jpegCartFallback = true;
                asImage = true;
                qDebug().noquote() << "[DQR222][CART] Native bill unacknowledged; using RAM JPEG display.";
            }
        }
        if (asImage) {
            // The native attempt may have waited long enough for a newer screen; this spares
            // rendering a cart that would be dropped in the queue.
            if (!self || generation != m_displayGeneration)
                co_return;
            // The bill text is parsed back, so the picture shows the same lines and totals as the
            // native command.
            const QJsonObject decoded = QJsonDocument::fromJson(bill.mid(cmd::billPrefix.size()).toUtf8()).object();
            const QByteArray jpeg = cmd::renderCartJpeg(decoded);
            // Base64 has neither line breaks nor "*", so the picture fits into a one-line command
            // without disturbing its separators.
            const QString image = cmd::cartImagePrefix + QString::fromLatin1(jpeg.toBase64());
            const QStringList commands{cmd::stopRotation, image};
            co_await queueCommandWrite(port, commands, generation);
        }
    }
    // A write overtaken by a newer screen must not mark the port as ready, since that would hide
    // that the newer screen is still due.
    if (self && generation == self->m_displayGeneration)
        self->m_readyPort = port;
}

// An empty cart gives no command, which stands for the ready screen. A cart line without numbers
// throws from buildBillCommand before the driver's state has changed.
QCoro::Task<void> Dqr222Driver::showDqr222Cart(QJsonObject cart)
{
    const QJsonArray items = cart.value(QStringLiteral("items")).toArray();
    std::optional<QString> command;
    if (!items.isEmpty())
        command = cmd::buildBillCommand(cart);
    // m_suppressedCart is the cart kept when a payment was cancelled. The same cart pushed again
    // stays hidden, one with another item is shown, and an empty cart lifts the suppression.
    if (command && command == m_suppressedCart)
        co_return;
    if (!command)
        m_suppressedCart.reset();
    // The same screen already on its way (the register pushes each change at
    // once and again with its server mirror): one write is enough.
    const bool sameUnderWay = command == m_desiredCart && (m_cartDrainRunning || (!command && m_homeWriteRunning));
    // An unchanged cart is written again when no port is marked as ready, for example after a
    // failed write, unless that write is already running.
    if (command != m_desiredCart || (!m_readyPort && !sameUnderWay)) {
        m_desiredCart = command;
        m_readyPort.reset();
        // During a payment the cart is just stored; returnHomeAfterResult shows it later unless it
        // was told to clear it.
        if (!m_paymentActive && !m_mediaBusy) {
            // Raising the number is enough when a drain is running: its loop sees the change and
            // goes round again with the new cart.
            ++m_displayGeneration;
            if (!m_cartDrainRunning)
                co_await drainCartDisplay();
        }
    }
}

// Repeats until the screen of the latest generation is written. If three carts arrive during one
// write, the next round sends just the last, because writeReady reads m_desiredCart afresh.
QCoro::Task<void> Dqr222Driver::drainCartDisplay()
{
    if (m_cartDrainRunning || m_paymentActive || m_mediaBusy)
        co_return;
    QPointer<Dqr222Driver> self(this);
    m_cartDrainRunning = true;
    int failures = 0;
    while (self && !m_paymentActive && !m_mediaBusy) {
        const int g = m_displayGeneration;
        const std::optional<QString> port = findDqr222Port();
        if (!port || m_paymentActive || m_mediaBusy)
            break;
        if (g != m_displayGeneration)
            continue;
        // co_await is not allowed inside a catch block, so the handler sets this flag and the
        // pause follows after it.
        bool retryAfterPause = false;
        try {
            co_await writeReady(*port, g);
        } catch (...) {
            if (!self)
                co_return;
            // A failure of the current screen forgets the port, so that the next round looks it up
            // again. A failure of an overtaken one is not counted and moves straight on to the
            // newer screen.
            if (g == m_displayGeneration) {
                m_knownPort.reset();
                m_readyPort.reset();
                qCInfo(lcDqr222).noquote() << "Cart display failed on " + *port + ": " + errorText(std::current_exception());
                // Three attempts with two pauses between them, then the loop gives up. m_readyPort
                // stays empty, so the next push of the same cart tries again.
                if (++failures >= 3)
                    break;
                retryAfterPause = true;
            } else {
                continue;
            }
        }
        if (!self)
            co_return;
        if (retryAfterPause) {
            co_await display_tasks::sleepFor(scaled(milliseconds(150)));
            if (!self)
                co_return;
            continue;
        }
        // The write went through, but a cart that arrived meanwhile needs another round.
        if (g == m_displayGeneration)
            break;
    }
    if (self)
        m_cartDrainRunning = false;
}

// Both text arguments are ignored. Errors end here in the log, as the status call starts this
// detached; with m_readyPort cleared, the next status call finds the screen due again.
QCoro::Task<void> Dqr222Driver::showDqr222HomeIfIdle(std::optional<QString>, std::optional<QString>)
{
    // A cart drain without a cart writes this same ready screen.
    if (m_mediaBusy || m_paymentActive || m_homeWriteRunning || (m_cartDrainRunning && !m_desiredCart))
        co_return;
    QPointer<Dqr222Driver> self(this);
    // Tells showDqr222Cart that the ready screen is on its way, so an empty cart does not write it
    // a second time.
    m_homeWriteRunning = true;
    const int g = m_displayGeneration;
    const std::optional<QString> port = findDqr222Port();
    if (port && !m_paymentActive && g == m_displayGeneration && !m_desiredCart && m_readyPort != port) {
        try {
            co_await writeReady(*port, m_displayGeneration);
            if (self && g == self->m_displayGeneration)
                qCDebug(lcCustomerDisplayTrace).noquote() << "Home screen displayed on " + *port;
        } catch (...) {
            if (self) {
                self->m_readyPort.reset();
                qCInfo(lcDqr222).noquote() << "Home screen failed on " + *port + ": " + errorText(std::current_exception());
            }
        }
    }
    if (self)
        self->m_homeWriteRunning = false;
}

// --- Payment ----------------------------------------------------------------------------

void Dqr222Driver::cancelExpiryTimer()
{
    // Stopping is not enough: writePaymentQr connects a new lambda per payment, and old ones left
    // connected would fire along with it.
    m_paymentExpiryTimer.stop();
    m_paymentExpiryTimer.disconnect();
}

// True means that the display acknowledged the QR. A missing UPI id throws before the current
// screen is touched, while a failed write returns false.
QCoro::Task<bool> Dqr222Driver::showDqr222PaymentQr(QString orderNumber, QString upiUrl, int timeoutSeconds,
                                                    std::optional<QString> displayUpiId, double amount)
{
    const QString command = cmd::buildPaymentCommand(upiUrl, displayUpiId, amount);
    // The JSON array keeps order and command apart whatever they contain. The timeout is not part
    // of the key, so a repeat leaves the running expiry as it is.
    const QString key = QString::fromUtf8(QJsonDocument(QJsonArray{orderNumber, command}).toJson(QJsonDocument::Compact));
    if (m_pendingPaymentQr && m_pendingPaymentQr->generation == m_displayGeneration && m_pendingPaymentQr->key == key
        && m_paymentActive) {
        // The copy shares the signal and the result, so both outlive a reset of m_pendingPaymentQr
        // during the wait. A settled signal is not awaited, as it would not fire again.
        const PendingQr earlier = *m_pendingPaymentQr;
        if (!earlier.done->settled)
            co_await qCoro(earlier.done.get(), &PosTimeLimitSignal::finished);
        co_return *earlier.result;
    }
    QPointer<Dqr222Driver> self(this);
    PendingQr pending;
    pending.key = key;
    pending.done = std::make_shared<PosTimeLimitSignal>();
    pending.result = std::make_shared<bool>(false);
    // The write raises the generation before its first wait.
    QCoro::Task<bool> write = writePaymentQr(orderNumber, command, timeoutSeconds);
    // Read after the call: the number from before it would be one behind, and a repeated request
    // would not match.
    pending.generation = m_displayGeneration;
    m_pendingPaymentQr = pending;
    bool shown = false;
    try {
        shown = co_await std::move(write);
    } catch (...) {
        shown = false;
    }
    *pending.result = shown;
    // The result is stored before this signal, because waiting repeats read it as soon as they
    // wake.
    pending.done->settle();
    // A failed request is forgotten so that the next call writes again; comparing the signal keeps
    // a newer request's entry in place. A successful one stays and answers repeats while the
    // payment is active.
    if (self && !shown && self->m_pendingPaymentQr && self->m_pendingPaymentQr->done == pending.done)
        self->m_pendingPaymentQr.reset();
    co_return shown;
}

QCoro::Task<bool> Dqr222Driver::writePaymentQr(QString orderNumber, QString command, int timeoutSeconds)
{
    QPointer<Dqr222Driver> self(this);
    // Makes queued carts and a running drain stale before the lookup, so that the QR does not
    // compete with them.
    const int g = ++m_displayGeneration;
    cancelExpiryTimer();
    m_paymentActive = true;
    m_paymentOrderNumber = orderNumber;
    m_readyPort.reset();
    QElapsedTimer lookup;
    lookup.start();
    const std::optional<QString> port = findDqr222Port();
    qCDebug(lcCustomerDisplayTrace).noquote() << "[DQR222][TIMING] payment portLookupMs=" + QString::number(lookup.elapsed());
    if (!port || g != m_displayGeneration) {
        // Withdrawn just while this payment is still the current screen; otherwise the flag
        // belongs to whatever replaced it.
        if (g == m_displayGeneration)
            m_paymentActive = false;
        co_return false;
    }
    try {
        try {
            const QStringList commands{cmd::stopRotation, command, cmd::stopRotation};
            co_await queueCommandWrite(*port, commands, g);
        } catch (...) {
            if (!self)
                co_return false;
            qCInfo(lcDqr222).noquote() << "Native payment command failed on " + *port + ": "
                                              + errorText(std::current_exception());
            if (g == m_displayGeneration)
                m_paymentActive = false;
            co_return false;
        }
        if (!self || g != m_displayGeneration)
            co_return false;
        // Zero or a negative timeout means five minutes. The product is formed in 64 bits, since
        // 2,147,484 seconds in milliseconds would already overflow an int.
        const milliseconds expiry = timeoutSeconds > 0 ? milliseconds(qint64(timeoutSeconds) * 1000) : milliseconds(300000);
        const QString portName = *port;
        const std::optional<QString> order = orderNumber;
        // The captured generation turns a late expiry of a replaced payment into nothing, as
        // showExpired compares it first.
        connect(&m_paymentExpiryTimer, &QTimer::timeout, this,
                [this, portName, g, order]() { detach(showExpired(portName, g, order)); });
        m_paymentExpiryTimer.start(scaled(expiry));
        qCDebug(lcCustomerDisplayTrace).noquote() << "Native payment QR displayed on " + *port;
        co_return true;
    } catch (...) {
        if (!self)
            co_return false;
        if (g == m_displayGeneration) {
            m_paymentActive = false;
            cancelExpiryTimer();
        }
        const QString error = errorText(std::current_exception());
        qCInfo(lcDqr222).noquote() << "Payment display failed on " + *port + ": " + error;
        qDebug().noquote() << "[DQR222][PAYMENT] display failed on " + *port + ": " + error;
        co_return false;
    }
}

QCoro::Task<void> Dqr222Driver::showExpired(QString port, int generation, std::optional<QString> orderNumber)
{
    Q_UNUSED(orderNumber);
    // Reached from the timer and from showDqr222PaymentExpired. m_paymentActive stays set while
    // the fail screen is written, so carts are held back until the return home.
    if (generation != m_displayGeneration)
        co_return;
    QPointer<Dqr222Driver> self(this);
    m_pendingPaymentQr.reset();
    m_paymentOrderNumber.reset();
    cancelExpiryTimer();
    try {
        const QString fail = cmd::resultCommand(cmd::failScreen, orderNumber);
        const QStringList commands{cmd::stopRotation, cmd::audioOn, fail, cmd::stopRotation};
        co_await queueCommandWrite(port, commands, generation);
    } catch (...) {
        if (!self)
            co_return;
        qCInfo(lcDqr222).noquote() << "Expired screen failed: " + errorText(std::current_exception());
    }
    // Also done when the fail screen could not be written. The cart is kept and comes back after
    // one second.
    if (self && generation == self->m_displayGeneration)
        self->startReturnHome(port, generation, false, true);
}

// Detached, so the result methods finish once their own screen is done and do not wait for the
// home screen.
void Dqr222Driver::startReturnHome(const QString &port, int generation, bool clearCart, bool afterDelay)
{
    detach(returnHomeAfterResult(port, generation, clearCart, afterDelay ? scaled(milliseconds(1000)) : milliseconds(0)));
}

QCoro::Task<void> Dqr222Driver::returnHomeAfterResult(QString port, int generation, bool clearCart, milliseconds delay)
{
    QPointer<Dqr222Driver> self(this);
    if (delay.count() > 0) {
        co_await display_tasks::sleepFor(delay);
        if (!self)
            co_return;
    }
    // A new payment or a cleared display during the delay has raised the number and owns the
    // screen now.
    if (generation != m_displayGeneration)
        co_return;
    if (clearCart) {
        m_desiredCart.reset();
        m_suppressedCart.reset();
    }
    // Must come before writeReady, because queueCommandWrite drops cart commands while a payment
    // is active.
    m_paymentActive = false;
    try {
        co_await writeReady(port, generation);
    } catch (...) {
        if (!self)
            co_return;
        // With no ready port, a later status call or cart push writes the screen again.
        m_readyPort.reset();
        qCInfo(lcDqr222).noquote() << "Could not restore the home screen on " + port + ": "
                                          + errorText(std::current_exception());
    }
}

// The paid cart is dropped at once, and the return home follows without the one-second delay of
// the other results.
QCoro::Task<void> Dqr222Driver::showDqr222PaymentSuccess(QString orderNumber, QDateTime paidAt)
{
    QPointer<Dqr222Driver> self(this);
    m_desiredCart.reset();
    m_paymentOrderNumber.reset();
    m_suppressedCart.reset();
    const int g = ++m_displayGeneration;
    m_paymentActive = true;
    m_readyPort.reset();
    cancelExpiryTimer();
    const std::optional<QString> port = findDqr222Port();
    if (!port || g != m_displayGeneration) {
        if (g == m_displayGeneration)
            m_paymentActive = false;
        co_return;
    }
    try {
        // Lets writes already queued finish first, so that the success commands do not land among
        // them.
        co_await waitForDisplayWrites();
        if (self && g == self->m_displayGeneration) {
            const QString success = cmd::resultCommand(cmd::successScreen, orderNumber, paidAt);
            const QStringList commands{cmd::stopRotation, cmd::audioOn, cmd::volume18, success, cmd::stopRotation};
            co_await queueCommandWrite(*port, commands, g);
        }
    } catch (...) {
        if (!self)
            co_return;
        qCInfo(lcDqr222).noquote() << "Success screen/audio failed: " + errorText(std::current_exception());
    }
    // Runs after a failed success screen too. Clearing the cart here also drops one that was
    // pushed while the screen was being written.
    if (self && g == self->m_displayGeneration)
        self->startReturnHome(*port, g, true, false);
}

QCoro::Task<void> Dqr222Driver::showDqr222PaymentExpired(QString orderNumber)
{
    QPointer<Dqr222Driver> self(this);
    // The new number stops a payment write still in progress from starting its expiry timer
    // afterwards.
    const int g = ++m_displayGeneration;
    m_paymentActive = true;
    m_readyPort.reset();
    cancelExpiryTimer();
    const std::optional<QString> port = findDqr222Port();
    if (!port || g != m_displayGeneration) {
        if (g == m_displayGeneration)
            m_paymentActive = false;
        co_return;
    }
    co_await waitForDisplayWrites();
    if (self)
        co_await self->showExpired(*port, g, orderNumber);
}

QCoro::Task<void> Dqr222Driver::showDqr222PaymentFailed(QString orderNumber)
{
    // A failure reported for another order, or after the payment has ended, leaves the display
    // alone. A matching one shows the same screen as an expiry.
    if (m_paymentActive && m_paymentOrderNumber == orderNumber)
        co_await showDqr222PaymentExpired(orderNumber);
}

QCoro::Task<void> Dqr222Driver::showDqr222PaymentCancelled(QString orderNumber)
{
    QPointer<Dqr222Driver> self(this);
    // Taken before the cart is cleared, so that a repeated push of the cancelled cart does not
    // bring it back. Without a kept cart this lifts an earlier suppression.
    m_suppressedCart = m_desiredCart;
    m_desiredCart.reset();
    m_paymentOrderNumber.reset();
    const int g = ++m_displayGeneration;
    m_paymentActive = true;
    m_readyPort.reset();
    cancelExpiryTimer();
    const std::optional<QString> port = findDqr222Port();
    if (!port || g != m_displayGeneration) {
        if (g == m_displayGeneration)
            m_paymentActive = false;
        co_return;
    }
    // Carries the failure out of the handler, where the fallback's co_await would not be allowed.
    bool failed = false;
    try {
        co_await waitForDisplayWrites();
        if (self && g == self->m_displayGeneration) {
            const QString cancel = cmd::resultCommand(cmd::cancelScreen, orderNumber);
            const QStringList commands{cmd::stopRotation, cmd::audioOn, cancel, cmd::stopRotation};
            co_await queueCommandWrite(*port, commands, g);
        }
    } catch (...) {
        if (!self)
            co_return;
        failed = true;
        qCInfo(lcDqr222).noquote() << "Native cancelled image is unavailable on " + *port + ": "
                                          + errorText(std::current_exception());
    }
    // A display that refuses the cancel screen gets the fail screen instead, unless a newer screen
    // has taken over. If that fails too, the return home still follows.
    if (failed && g == m_displayGeneration) {
        try {
            const QString fail = cmd::resultCommand(cmd::failScreen, orderNumber);
            const QStringList commands{cmd::stopRotation, fail, cmd::stopRotation};
            co_await queueCommandWrite(*port, commands, g);
        } catch (...) {
            if (!self)
                co_return;
            qCInfo(lcDqr222).noquote() << "Cancellation fallback failed: " + errorText(std::current_exception());
        }
    }
    if (self && g == self->m_displayGeneration)
        self->startReturnHome(*port, g, false, true);
}

// Ends a payment without a result screen and goes straight to the ready screen. The raised number
// makes pending writes and returns home stale.
QCoro::Task<void> Dqr222Driver::clearDqr222CustomerDisplay()
{
    QPointer<Dqr222Driver> self(this);
    m_desiredCart.reset();
    m_readyPort.reset();
    m_paymentOrderNumber.reset();
    const int g = ++m_displayGeneration;
    m_paymentActive = false;
    cancelExpiryTimer();
    const std::optional<QString> port = findDqr222Port();
    // Nothing can be written without a port. As m_readyPort is empty, the status call starts the
    // home screen once a display is found.
    if (!port)
        co_return;
    try {
        co_await waitForDisplayWrites();
        // A cart pushed during the wait has raised the number, and this write is then dropped in
        // its favour.
        if (self)
            co_await self->writeReady(*port, g);
    } catch (...) {
        if (!self)
            co_return;
        m_readyPort.reset();
        qCInfo(lcDqr222).noquote() << "Clear failed on " + *port + ": " + errorText(std::current_exception());
    }
}
