#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "screens/register/input/pos_key_press.h"

// The keyboard-wedge buffer: a scanner types its code as a fast run of keys,
// usually ended by Enter or Tab. Characters less than 750 ms apart make one
// code; a terminator, or 790 ms of quiet with at least 3 characters, hands it
// to the callback. A person is slower than any scanner: a run with a gap of
// more than 50 ms, or one too short to flush, is typing and goes to the
// typing callback instead (the menu search). Also the two tests of whether a
// code names an order.
class OrderBarcodeScan : public QObject
{
    Q_OBJECT

public:
    using ScanCallback = std::function<void(const QString &code)>;
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr qint64 gapLimitMs = 750;
    // Wedge scanners send a key every few milliseconds; people take 80 ms and more.
    static constexpr qint64 scanGapMs = 50;
    static constexpr std::chrono::milliseconds idleFlush{790};

    explicit OrderBarcodeScan(ScanCallback onScan, Clock clock = {}, QObject *parent = nullptr);

    // While it answers true no key is buffered (the register is locked).
    void setLockedCheck(std::function<bool()> locked) { m_locked = std::move(locked); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Receives what a person typed with no text field focused.
    void setTypingCallback(ScanCallback onTyped) { m_onTyped = std::move(onTyped); }

    // Feeds one key event; true when the key was consumed (a terminator
    // that delivered a code). textFieldFocused: a text field holds the focus.
    bool handleKeyEvent(const PosKeyPress &key, bool textFieldFocused);
    void dispose();

    const QString &buffer() const { return m_buffer; }
    bool flushPending() const { return m_flush.isActive(); }

    static bool isModifierKey(int key);
    static bool isTerminator(const PosKeyPress &key);
    static std::optional<QString> characterOf(const PosKeyPress &key);

    static bool isOrderReference(const QString &payload);
    static std::optional<QString> parseOrderNumber(const QString &payload);
    // Strict percent-decoding of a URI component: none for a malformed
    // escape or bytes that are not UTF-8.
    static std::optional<QString> percentDecode(const QString &text);

private:
    bool commit();
    void onIdle();

    void handOverTyping();

    ScanCallback m_onScan;
    ScanCallback m_onTyped;
    Clock m_clock;
    std::function<bool()> m_locked;
    QString m_buffer;
    qint64 m_lastCharAt = 0;
    QTimer m_flush;
};
