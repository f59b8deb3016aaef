/*
 * Shows home, payment and result screens on a DQ11 display by finding its serial port, rendering
 * an image, converting it to RGB565 and passing the frame to a write queue. A call that takes over
 * the screen raises m_generation; work begun under an older number compares it after suspending
 * and gives up. m_paymentActive keeps the idle home screen away during a payment, and
 * m_lastHomeKey avoids sending an unchanged home screen again. Since the driver may be destroyed
 * while a coroutine waits, the screen methods hold a QPointer to it and test that before touching
 * members.
 */
#include "services/customer_display/dq11_driver.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSerialPort>
#include <QTextToSpeech>

#include <QCoroSignal>
#include <QCoroTimer>

#include <cmath>

#include "services/customer_display/display_tasks.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dq11_frames.h"
#include "services/customer_display/serial_port_rule.h"
#include "services/pos_time_limit.h"
#include "services/customer_display/display_log.h"
#include "utils/pos_errors.h"

// Carries the failure messages of this driver; its step-by-step traces go to
// lcCustomerDisplayTrace instead.
Q_LOGGING_CATEGORY(lcDq11, "KOVRA.DQ11")

namespace {

using display_tasks::errorText;
using display_tasks::detach;

using std::chrono::milliseconds;

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// QtTextToSpeech's default engine; none on a machine without one.
QCoro::Task<void> speakWithSystemVoice(QString sentence)
{
    // Lives in the coroutine frame, so the engine exists until the sentence has ended or an error
    // is thrown.
    QTextToSpeech speech;
    if (speech.state() == QTextToSpeech::Error || speech.availableEngines().isEmpty())
        throw PosStateError(QStringLiteral("no speech engine is available"));
    speech.say(sentence);
    QDeadlineTimer deadline(std::chrono::seconds(12));
    while (speech.state() == QTextToSpeech::Speaking) {
        if (deadline.hasExpired())
            throw PosTimeoutError(QStringLiteral("the announcement did not end within 12 s"));
        // The wait is capped at 200 ms so that the 12 s deadline is tested even if the engine
        // never signals a state change.
        co_await posSignalOrTimeout(&speech, &QTextToSpeech::stateChanged, milliseconds(200));
    }
    if (speech.state() == QTextToSpeech::Error)
        throw PosStateError(speech.errorString());
}

} // namespace

Dq11Driver::Dq11Driver(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    if (!m_options.listPorts)
        m_options.listPorts = &serial_port_rule::listPorts;
    // The ports are listed anew on each call. m_heldPort is passed along because a port this
    // driver has open for a frame would fail the probe and look unplugged.
    if (!m_options.discover)
        m_options.discover = [this] { return discoverPort(m_options.listPorts(), m_heldPort); };
    if (!m_options.speak)
        m_options.speak = speakWithSystemVoice;
    // Wall time is read once and advanced by the monotonic clock in now(), so a change of the
    // system clock during a payment does not move its expiry.
    m_wallStart = QDateTime::currentDateTime();
    m_clock.start();
    // Expiry fires once per QR, while the countdown timer keeps repeating until it is stopped.
    m_expiryTimer.setSingleShot(true);
}

Dq11Driver::~Dq11Driver() = default;

Dq11Driver &Dq11Driver::instance()
{
    static Dq11Driver *driver = new Dq11Driver();
    return *driver;
}

Dq11Frames &Dq11Driver::frames()
{
    return m_options.frames ? *m_options.frames : Dq11Frames::instance();
}

QDateTime Dq11Driver::now() const
{
    // Driver time runs faster than real time when timeScale is below 1. At 0.01, 10 ms of real
    // time count as 1000 ms here. The scale must not be zero.
    return m_wallStart.addMSecs(qRound64(double(m_clock.elapsed()) / m_options.timeScale));
}

QCoro::Task<void> Dq11Driver::sleep(milliseconds duration)
{
    // The inverse of now(): driver time is turned into real time. At a timeScale of 0.01, a 4000
    // ms pause really lasts 40 ms; a result of zero does not suspend at all.
    const milliseconds real(qRound64(double(duration.count()) * m_options.timeScale));
    if (real.count() > 0)
        co_await display_tasks::sleepFor(real);
}

void Dq11Driver::cancelTimers()
{
    m_expiryTimer.stop();
    // Each timed QR connects new lambdas, so the old ones have to go. Stopping alone would leave
    // them attached, and they would fire again with the next start.
    m_expiryTimer.disconnect();
    m_countdownTimer.stop();
    m_countdownTimer.disconnect();
}

void Dq11Driver::rememberBranding(const std::optional<QString> &logoUrl, const std::optional<QString> &name)
{
    // A blank value keeps what was remembered, so a call without branding does not wipe the name
    // or logo of an earlier one.
    if (!isBlank(name))
        m_restaurantName = name;
    if (!isBlank(logoUrl))
        m_restaurantLogoUrl = logoUrl;
}

QString Dq11Driver::homeKey(const QString &port) const
{
    // Identifies what a home screen shows and where. Port COM5, name "Cafe " and no logo give
    // "COM5|Cafe|"; a change in any of the three makes the next idle call draw again.
    return QStringList{port.trimmed(), m_restaurantName.value_or(QString()).trimmed(),
                       m_restaurantLogoUrl.value_or(QString()).trimmed()}
        .join(u'|');
}

// --- Port and frames --------------------------------------------------------------------

std::optional<QString> Dq11Driver::discoverPort()
{
    // Without a held port, a display counts as found only if it can be opened at this moment.
    return discoverPort(serial_port_rule::listPorts(), std::nullopt);
}

std::optional<QString> Dq11Driver::discoverPort(const QList<SerialPortRecord> &records,
                                                const std::optional<QString> &held)
{
    for (const SerialPortRecord &record : records) {
        // The match is a case-sensitive prefix, so anything may follow the product id in the
        // folder name.
        if (!record.hardwareFolder().startsWith(QLatin1String("VID_0483&PID_5740")))
            continue;
        if (!serial_port_rule::isAllowedPort(record.port))
            continue;
        // "Started": listed and openable, or open here for a frame right now.
        if (record.port == held)
            return record.port;
        QSerialPort probe(record.port);
        // Opening is the test for a usable port: one that is listed but cannot be opened is passed
        // over, and the search moves to the next record. The probe is closed before returning so
        // that sendFrame() can open the same port.
        if (probe.open(QIODevice::ReadWrite)) {
            probe.close();
            return record.port;
        }
    }
    return std::nullopt;
}

std::optional<QString> Dq11Driver::findPort()
{
    // An error during discovery counts as no display, so callers have only the empty result to
    // handle.
    try {
        return m_options.discover();
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<void> Dq11Driver::writeFrame(QString port, QByteArray frame)
{
    // Size and port are checked before the port is opened, and these two errors are not stored in
    // m_writeErrors because they say nothing about the device.
    if (frame.size() != frameLength)
        throw PosStateError(QStringLiteral("Invalid DQ11 frame size %1; expected %2.").arg(frame.size()).arg(frameLength));
    if (!serial_port_rule::isAllowedPort(port))
        throw PosArgumentError(QStringLiteral("Invalid COM port"));
    QPointer<Dq11Driver> self(this);
    try {
        co_await sendFrame(port, std::move(frame));
    } catch (...) {
        // Stored per port for getDq11DisplayStatus(), which reports the display as not answering
        // until a later write succeeds or the display is found missing. The exception still goes
        // on to the caller.
        if (self)
            self->m_writeErrors.insert(port, errorText(std::current_exception()));
        throw;
    }
    if (self)
        self->m_writeErrors.remove(port);
}

QCoro::Task<void> Dq11Driver::sendFrame(QString port, QByteArray frame)
{
    auto serial = std::make_shared<QSerialPort>(port);
    if (!serial->open(QIODevice::ReadWrite))
        throw PosStateError(serial_port_rule::openFailure(port, *serial));
    QPointer<Dq11Driver> self(this);
    // Set only after a successful open and cleared in release(). In between, discovery running
    // while this coroutine is suspended accepts the port without probing it.
    m_heldPort = port;
    // Runs on both the success and the error path. The port is closed even if the driver has gone,
    // since `serial` belongs to this coroutine; only the member needs the guard.
    const auto release = [&serial, &self] {
        serial->close();
        if (self)
            self->m_heldPort.reset();
    };
    serial->setBaudRate(baudRate);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    serial->setDataTerminalReady(false);
    serial->setRequestToSend(false);
    serial->clearError();
    // One deadline covers the whole frame, not each piece, so a slow port cannot stretch the limit
    // piece by piece.
    const QDeadlineTimer deadline(m_options.writeLimit);
    try {
        // The next piece is queued only once the previous one has drained, which keeps the port's
        // buffer small and lets errors surface early. mid() shortens the last piece if less than
        // 16384 bytes remain.
        for (qsizetype offset = 0; offset < frame.size(); offset += 16384) {
            const QByteArray piece = frame.mid(offset, 16384);
            if (serial->write(piece) != piece.size())
                throw PosStateError(QStringLiteral("DQ11 serial write failed: ") + serial->errorString());
            while (serial->bytesToWrite() > 0) {
                if (deadline.hasExpired())
                    throw PosTimeoutError(QStringLiteral("DQ11 serial write timed out."));
                // Wakes at least every 50 ms, so the deadline and the port's error state are
                // looked at even when no bytes are reported as written.
                co_await posSignalOrTimeout(serial.get(), &QSerialPort::bytesWritten, milliseconds(50));
                if (serial->error() != QSerialPort::NoError && serial->error() != QSerialPort::TimeoutError)
                    throw PosStateError(QStringLiteral("DQ11 serial write failed: ") + serial->errorString());
            }
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

QCoro::Task<void> Dq11Driver::queueFrameWrite(QString port, QByteArray frame, int generation)
{
    std::function<QCoro::Task<void>()> step = [this, port, frame, generation]() -> QCoro::Task<void> {
        // Tested when the step runs, not when it is queued, so a frame overtaken by a newer screen
        // is dropped. The drop is silent: callers must compare the generation themselves before
        // treating the frame as shown.
        if (generation != m_generation)
            co_return;
        co_await writeFrame(port, frame);
    };
    co_await m_writeQueue.run<void>(std::move(step));
}

// --- Status and idle ------------------------------------------------------------------

QCoro::Task<UsbDisplayStatus> Dq11Driver::getDq11DisplayStatus()
{
    UsbDisplayStatus status;
    const std::optional<QString> port = findPort();
    if (!port) {
        // Forgetting the key makes the next idle call draw the home screen again after the display
        // returns.
        m_lastHomeKey.reset();
        // A display plugged in again starts with a clean slate.
        m_writeErrors.clear();
        status.message = QStringLiteral("DQ11 QR display is disconnected. Connect its USB cable.");
        co_return status;
    }
    status.port = port;
    // A port that is present but failed its last write is still named in the status, with
    // `connected` left unset and the stored error in the message.
    if (const auto failed = m_writeErrors.constFind(*port); failed != m_writeErrors.cend()) {
        status.message = QStringLiteral("DQ11 QR display on ") + *port + QStringLiteral(" is not answering: ") + *failed;
        co_return status;
    }
    status.connected = true;
    status.message = QStringLiteral("DQ11 QR display connected on ") + *port + u'.';
    co_return status;
}

QCoro::Task<void> Dq11Driver::showDq11HomeIfIdle(std::optional<QString> restaurantLogoUrl,
                                                 std::optional<QString> restaurantName)
{
    // m_homeBusy turns away overlapping idle calls, so repeated polling does not pile up
    // renderings of the same screen.
    if (m_paymentActive || m_homeBusy)
        co_return;
    QPointer<Dq11Driver> self(this);
    rememberBranding(restaurantLogoUrl, restaurantName);
    // The generation is read but not raised: the idle screen gives way to others and never cancels
    // them.
    const int g = m_generation;
    const std::optional<QString> port = findPort();
    if (!port || m_paymentActive || g != m_generation)
        co_return;
    const QString key = homeKey(*port);
    if (m_lastHomeKey == key)
        co_return;
    m_homeBusy = true;
    try {
        const QImage image = co_await frames().readyImage(m_restaurantLogoUrl, m_restaurantName);
        // Preparing the image may suspend, and a payment can start meanwhile; its screen must not
        // be followed by this one.
        if (self && !self->m_paymentActive && g == self->m_generation) {
            co_await self->queueFrameWrite(*port, Dq11Frames::toRgb565(image), g);
            if (self && !self->m_paymentActive && g == self->m_generation) {
                // Recorded only after the write, and only if still current, so an overtaken home
                // screen is not mistaken for the one on display.
                self->m_lastHomeKey = key;
                qCDebug(lcCustomerDisplayTrace).noquote() << "Home screen displayed on " + *port;
            }
        }
    } catch (...) {
        if (self) {
            // With the key gone, the next idle call tries again instead of assuming that the
            // screen is there.
            self->m_lastHomeKey.reset();
            qCInfo(lcDq11).noquote() << "Home screen failed on " + *port + ": " + errorText(std::current_exception());
        }
    }
    if (self)
        self->m_homeBusy = false;
}

// --- Payment QR -----------------------------------------------------------------------

QCoro::Task<bool> Dq11Driver::showDq11PaymentQr(QString orderNumber, QString qrPayload,
                                                std::optional<QString> restaurantLogoUrl,
                                                std::optional<QString> restaurantName, int timeoutSeconds, double amount)
{
    QPointer<Dq11Driver> self(this);
    // From here on, frames and timers of earlier screens are stale, even if this call then finds
    // no display.
    const int g = ++m_generation;
    m_paymentActive = true;
    m_lastHomeKey.reset();
    cancelTimers();
    const std::optional<QString> port = findPort();
    if (!port) {
        m_paymentActive = false;
        m_lastHomeKey.reset();
        qCDebug(lcCustomerDisplayTrace).noquote() << "USB display not detected";
        co_return false;
    }
    try {
        m_restaurantName = restaurantName;
        m_restaurantLogoUrl = restaurantLogoUrl;
        std::optional<QDateTime> expiry;
        // A timeout below 1 gives no expiry: neither timer is started, and the QR stays until
        // another call replaces it.
        if (timeoutSeconds >= 1)
            expiry = now().addSecs(timeoutSeconds);
        const QImage image = frames().paymentImage(expiry, now(), orderNumber, qrPayload, restaurantName, amount);
        if (g != m_generation || !m_paymentActive)
            co_return false;
        co_await queueFrameWrite(*port, Dq11Frames::toRgb565(image), g);
        // False also covers a QR that a newer call overtook during the write; its timers must not
        // be started, as they would act on the newer screen.
        if (!self || g != self->m_generation || !self->m_paymentActive)
            co_return false;
        if (expiry) {
            const QString portName = *port;
            const QDateTime until = *expiry;
            // The lambda copies its values because this coroutine ends long before the last tick.
            connect(&m_countdownTimer, &QTimer::timeout, this, [=, this]() {
                detach(refreshPaymentCountdown(g, portName, until, orderNumber, qrPayload, restaurantName, amount));
            });
            // One tick per driver second. The minimum of 1 ms matters for small scales, where
            // rounding to 0 would make the timer fire on every pass of the event loop.
            m_countdownTimer.start(int(std::max<qint64>(1, qRound64(1000 * m_options.timeScale))));
            connect(&m_expiryTimer, &QTimer::timeout, this, [=, this]() {
                if (g != m_generation)
                    return;
                // Stopped first, so that no countdown tick competes with the expired screen.
                m_countdownTimer.stop();
                m_countdownTimer.disconnect();
                detach(showExpiredGrace(g, portName, restaurantLogoUrl, restaurantName));
            });
            // Measured after the write, so sending time counts against the timeout: with 60 s
            // allowed and 3 s spent writing, 57000 ms remain. If the time has already run out, the
            // timer gets 0 and fires at once.
            const qint64 left = std::max<qint64>(0, now().msecsTo(until));
            m_expiryTimer.start(int(qRound64(double(left) * m_options.timeScale)));
        }
        qCDebug(lcCustomerDisplayTrace).noquote() << "Payment QR displayed on " + *port;
        co_return true;
    } catch (...) {
        if (!self)
            co_return false;
        if (g == m_generation)
            m_paymentActive = false;
        qCInfo(lcDq11).noquote() << "Display failed on " + *port + ": " + errorText(std::current_exception());
        co_return false;
    }
}

QCoro::Task<void> Dq11Driver::refreshPaymentCountdown(int generation, QString port, QDateTime expiry,
                                                      QString orderNumber, QString payload,
                                                      std::optional<QString> name, double amount)
{
    // A tick that arrives while the previous refresh is still being written is skipped, so slow
    // writes do not build up a backlog of outdated countdowns.
    if (generation != m_generation || m_countdownBusy || now() >= expiry)
        co_return;
    QPointer<Dq11Driver> self(this);
    m_countdownBusy = true;
    try {
        const QImage image = frames().paymentImage(expiry, now(), orderNumber, payload, name, amount);
        // Checked again because rendering takes time and the expiry may have passed since the
        // first test.
        if (generation == m_generation && now() < expiry)
            co_await queueFrameWrite(port, Dq11Frames::toRgb565(image), generation);
    } catch (...) {
        if (self)
            qCInfo(lcDq11).noquote() << "Countdown refresh failed on " + port + ": " + errorText(std::current_exception());
    }
    if (self)
        self->m_countdownBusy = false;
}

QCoro::Task<void> Dq11Driver::showExpiredGrace(int generation, QString port, std::optional<QString> logoUrl,
                                               std::optional<QString> name)
{
    QPointer<Dq11Driver> self(this);
    // The grace period is 30 s of driver time, fixed at the start, so drawing and writing do not
    // lengthen it.
    const QDateTime deadline = now().addSecs(30);
    try {
        while (self && generation == m_generation) {
            const qint64 leftMs = now().msecsTo(deadline);
            // Rounds up to whole seconds: 29001 ms left shows 30, 29000 ms shows 29, and 0 or less
            // ends the countdown.
            const qint64 secondsLeft = leftMs >= 1 ? (leftMs + 999) / 1000 : 0;
            if (secondsLeft >= 1) {
                const QImage image = co_await frames().expiredImage(int(secondsLeft), logoUrl, name);
                if (!self || generation != m_generation)
                    co_return;
                co_await queueFrameWrite(port, Dq11Frames::toRgb565(image), generation);
                if (!self)
                    co_return;
                // Waits for the moment the shown number changes. While 30 is shown, that is 29 s
                // before the deadline. After a slow write the wait is zero or negative, so the
                // loop continues at once with the current number and skips those missed.
                const qint64 untilNext = now().msecsTo(deadline.addSecs(-(secondsLeft - 1)));
                if (untilNext > 0)
                    co_await sleep(milliseconds(untilNext));
                continue;
            }
            m_paymentActive = false;
            const QImage ready = co_await frames().readyImage(logoUrl, name);
            if (!self)
                co_return;
            co_await queueFrameWrite(port, Dq11Frames::toRgb565(ready), generation);
            if (!self)
                co_return;
            m_lastHomeKey = QStringList{port.trimmed(), name.value_or(QString()).trimmed(),
                                        logoUrl.value_or(QString()).trimmed()}
                                .join(u'|');
            qCDebug(lcCustomerDisplayTrace).noquote() << "Returned to ready screen on " + port;
            co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        m_lastHomeKey.reset();
        if (generation == m_generation)
            m_paymentActive = false;
        qCInfo(lcDq11).noquote() << "Expiry grace failed on " + port + ": " + errorText(std::current_exception());
    }
}

// --- Results ------------------------------------------------------------------------

QString Dq11Driver::paymentSentence(double amount)
{
    // Negative, infinite and NaN amounts are spoken as 0 rupees.
    const double value = std::isfinite(amount) && amount >= 0 ? amount : 0.0;
    // Rounding to two decimals before the split keeps paise below 100: 99.999 becomes 100.00 and
    // is spoken as 100 rupees, without paise.
    const double fixed = QString::number(value, 'f', 2).toDouble();
    const qint64 rupees = qint64(std::floor(fixed));
    // Rounded, not truncated, because the binary fraction can fall just short: for 19.99 the
    // product may be slightly under 99, and truncation would say 98.
    const qint64 paise = qRound64((fixed - double(rupees)) * 100);
    QString sentence = QStringLiteral("Thank you, Boss! You paid %1 rupees").arg(rupees);
    if (paise > 0)
        sentence += QStringLiteral(" and %1 paise").arg(paise);
    return sentence + QStringLiteral(". Enjoy your meal!");
}

QCoro::Task<void> Dq11Driver::announcePayment(double amount)
{
    if (!CustomerVoiceService::instance().announcementsEnabled())
        co_return;
    try {
        // The local copy keeps the callable alive while its task is suspended.
        auto speak = m_options.speak;
        QCoro::Task<void> spoken = speak(paymentSentence(amount));
        const QString limitMessage = QStringLiteral("no answer within 12 s");
        // The limit applies to whichever speak function was set in the options, including one
        // without a limit of its own.
        QCoro::Task<void> limited = posWithTimeLimit(std::move(spoken), milliseconds(12000), limitMessage);
        co_await std::move(limited);
    } catch (...) {
        // The error ends here because this task runs detached, with nobody awaiting it.
        qCInfo(lcDq11).noquote() << "Payment announcement failed: " + errorText(std::current_exception());
    }
}

QCoro::Task<void> Dq11Driver::showDq11PaymentSuccess(QString orderNumber, QDateTime paidAt,
                                                     std::optional<QString> restaurantLogoUrl,
                                                     std::optional<QString> restaurantName, double amount)
{
    QPointer<Dq11Driver> self(this);
    const int g = ++m_generation;
    m_paymentActive = true;
    m_lastHomeKey.reset();
    cancelTimers();
    rememberBranding(restaurantLogoUrl, restaurantName);
    const std::optional<QString> port = findPort();
    if (!port || g != m_generation) {
        if (g == m_generation)
            m_paymentActive = false;
        co_return;
    }
    try {
        const QImage success = frames().successImage(orderNumber, paidAt, m_restaurantName, amount);
        co_await queueFrameWrite(*port, Dq11Frames::toRgb565(success), g);
        if (!self || g != m_generation)
            co_return;
        // Speech starts only once the success frame is through and still current. It runs beside
        // the 4 s hold, so a slow voice does not delay the return to the home screen.
        detach(announcePayment(amount));
        co_await sleep(milliseconds(4000));
        if (!self || g != m_generation)
            co_return;
        // Lowered after the hold, so idle calls cannot replace the success screen while it should
        // be readable.
        m_paymentActive = false;
        const QImage ready = co_await frames().readyImage(m_restaurantLogoUrl, m_restaurantName);
        if (!self)
            co_return;
        co_await queueFrameWrite(*port, Dq11Frames::toRgb565(ready), g);
        if (!self || g != m_generation)
            co_return;
        m_lastHomeKey = homeKey(*port);
    } catch (...) {
        if (!self)
            co_return;
        // Only the current screen may lower the flag; an overtaken call would otherwise end the
        // protection of a newer payment.
        if (g == m_generation) {
            m_paymentActive = false;
            m_lastHomeKey.reset();
        }
        qCInfo(lcDq11).noquote() << "Payment success screen failed on " + *port + ": " + errorText(std::current_exception());
    }
}

QCoro::Task<void> Dq11Driver::showDq11PaymentCancelled(QString orderNumber, std::optional<QString> restaurantLogoUrl,
                                                       std::optional<QString> restaurantName)
{
    QPointer<Dq11Driver> self(this);
    const int g = ++m_generation;
    m_paymentActive = true;
    m_lastHomeKey.reset();
    cancelTimers();
    rememberBranding(restaurantLogoUrl, restaurantName);
    const std::optional<QString> port = findPort();
    if (!port || g != m_generation) {
        if (g == m_generation)
            m_paymentActive = false;
        co_return;
    }
    try {
        const QImage cancelled = frames().cancelledImage(orderNumber, m_restaurantName);
        co_await queueFrameWrite(*port, Dq11Frames::toRgb565(cancelled), g);
        if (!self || g != m_generation)
            co_return;
        // Detached so that the caller resumes once the cancelled screen is written, without
        // waiting for the 3 s hold. The payment flag stays up until the follow-up task lowers it.
        detach(returnHomeAfterCancelled(g, *port));
    } catch (...) {
        if (!self)
            co_return;
        if (g == m_generation) {
            m_paymentActive = false;
            m_lastHomeKey.reset();
        }
        qCInfo(lcDq11).noquote() << "Cancelled screen failed on " + *port + ": " + errorText(std::current_exception());
    }
}

QCoro::Task<void> Dq11Driver::returnHomeAfterCancelled(int generation, QString port)
{
    QPointer<Dq11Driver> self(this);
    try {
        co_await sleep(milliseconds(3000));
        // A new payment during the hold raises the generation, and this return to home then ends
        // without drawing.
        if (!self || generation != m_generation)
            co_return;
        const QImage ready = co_await frames().readyImage(m_restaurantLogoUrl, m_restaurantName);
        if (!self || generation != m_generation)
            co_return;
        co_await queueFrameWrite(port, Dq11Frames::toRgb565(ready), generation);
        if (!self || generation != m_generation)
            co_return;
        // Lowered only after the ready frame is through, so an idle call cannot send its own home
        // screen in between.
        m_paymentActive = false;
        m_lastHomeKey = homeKey(port);
    } catch (...) {
        if (!self)
            co_return;
        if (generation == m_generation) {
            m_paymentActive = false;
            m_lastHomeKey.reset();
            qCInfo(lcDq11).noquote() << "Ready screen after cancellation failed on " + port + ": "
                                            + errorText(std::current_exception());
        }
    }
}

QCoro::Task<void> Dq11Driver::clearDq11CustomerDisplay()
{
    QPointer<Dq11Driver> self(this);
    const int g = ++m_generation;
    // Lowered at once, without a hold: clearing ends any payment screen, and the raised generation
    // stops its pending work.
    m_paymentActive = false;
    cancelTimers();
    const std::optional<QString> port = findPort();
    if (!port)
        co_return;
    try {
        // Uses the remembered branding, since this call brings none of its own.
        const QImage ready = co_await frames().readyImage(m_restaurantLogoUrl, m_restaurantName);
        if (!self)
            co_return;
        // If a payment starts while the image is being prepared, the generation passed here makes
        // the queued step drop the ready frame.
        co_await queueFrameWrite(*port, Dq11Frames::toRgb565(ready), g);
        if (!self || g != m_generation)
            co_return;
        // Lets the next idle call recognise this screen and skip an identical write.
        m_lastHomeKey = homeKey(*port);
        qCDebug(lcCustomerDisplayTrace).noquote() << "Ready screen displayed on " + *port;
    } catch (...) {
        if (!self)
            co_return;
        m_lastHomeKey.reset();
        qCInfo(lcDq11).noquote() << "Clear failed on " + *port + ": " + errorText(std::current_exception());
    }
}
