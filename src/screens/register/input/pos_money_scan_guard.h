#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

#include "screens/register/input/pos_key_press.h"

// While a money dialog is open (the opening float, closing a shift, the
// discount, the payment sheets) or an item's options (whose note goes on the
// kitchen ticket), a scanner's burst is neither money, a note nor a sale: its
// keys reach neither the dialog's field nor the ticket behind it. Under any
// other dialog the same holds while no field has the focus; a field there
// takes what is typed into it.
// A scanner types its characters a few milliseconds apart and ends with Enter
// or Tab; a quick person can roll a few keys as fast, but never a whole code,
// and seldom ends a figure with Enter at that pace. So character keys at
// scanner pace are held: a run that ends in Enter or Tab, or that grows to a
// code's length at a machine's pace, was a scan and is dropped with a word to
// the cashier; any other run goes on to the field as typed once the keys pause.
class PosMoneyScanGuard : public QObject
{
    Q_OBJECT

public:
    // The shortest run of characters that, ended by Enter or Tab at scanner
    // pace, is taken for a scan.
    static constexpr int scanLength = 3;
    // A run this long, every key at a machine's pace, is a scan without its
    // Enter (the shortest retail code); a person's fastest roll is slower.
    static constexpr int codeLength = 8;
    static constexpr qint64 machineGapMs = 20;
    // On a surface with a longest entry, keys this close together are a
    // machine's, a slow wedge scanner's too: a person's come further apart.
    static constexpr qint64 wedgeGapMs = 100;

    // Registers its handler with the keyboard on first use.
    static PosMoneyScanGuard *instance();

    // A surface shown while the check answers true; the id removes it. A
    // surface whose fields keep their keys is guarded only while no text
    // field has the focus. A surface that takes no more than `longestEntry`
    // characters (the lock screen's PIN) takes a longer run at scanner pace
    // for a scan, whatever its last key.
    int addCard(std::function<bool()> shown, bool fieldsKeepKeys = false, int longestEntry = 0);
    void removeCard(int id);
    bool active(bool textFieldFocused = false) const;
    // Whether the lock screen covers everything: a refused scan then speaks
    // of the lock, as no dialog can be seen to close.
    void setLockedCheck(std::function<bool()> locked) { m_locked = std::move(locked); }

    // True when the key is held back or dropped.
    bool handleKey(const PosKeyPress &press, bool textFieldFocused = false);
    int pendingCount() const { return int(m_pending.size()); }

signals:
    // A scan was refused: what its first keys put in a field goes too.
    void scanRefused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PosMoneyScanGuard(QObject *parent = nullptr);
    static qint64 keyTime(const PosKeyPress &press);
    bool within(qint64 now, qint64 limit) const;
    // The shortest entry of the surfaces shown; 0 when none is bounded.
    int longestEntry() const;
    // Whether Enter or Tab at this time ends a scan (held or being dropped).
    bool endsScan(qint64 now) const;
    void replay();
    void refuse();

    struct Card
    {
        int id = 0;
        std::function<bool()> shown;
        bool fieldsKeepKeys = false;
        int longestEntry = 0;
    };
    std::vector<Card> m_cards;
    std::function<bool()> m_locked;
    int m_nextCard = 1;
    QList<PosKeyPress> m_pending;
    qint64 m_lastAt = 0;
    // A scan already dropped goes on being dropped to its last key and its
    // Enter or Tab.
    bool m_dropping = false;
    // Every key of the held run came at a machine's pace.
    bool m_machinePace = true;
    // Characters in a row, each within wedgeGapMs of the one before.
    int m_quickRun = 0;
    bool m_replaying = false;
    QTimer m_settle;
};
