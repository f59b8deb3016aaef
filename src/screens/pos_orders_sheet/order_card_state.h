#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// What an order card shows and offers, derived from one order map of the
// orders list and the list's inputs. Pure: everything is computed on every
// change of an input, and the actions only ask the list to act.
struct OrderCardFacts
{
    // inputs
    QVariantMap order;
    bool inHeldList = false; // shown in the list of held tickets
    bool onCart = false;
    bool resuming = false;
    QString nextStatus;      // empty: none
    QString nextStatusLabel; // the list's label of nextStatus
    QString currency = QStringLiteral("USD");
    bool resumeGiven = false;
    bool clearHeldGiven = false;

    // derived flags
    // In the held list and parked: not sent to the kitchen, not from another channel.
    bool held = false;
    QString statusText;
    QString statusLower;
    bool isCancelled = false;
    bool hasNumber = false;
    bool allowsCancel = false;
    bool canCancel = false;
    bool isLocalHeld = false;
    bool canClearHeld = false;
    bool canCollect = false;
    bool canPrintReceipt = false;
    bool canPrintKot = false;
    QString advanceStatus; // empty: none
    bool showMarkReady = false;
    bool showMarkDone = false;
    bool isDraft = false;
    bool billRequested = false;
    bool splitBill = false;
    bool nothingDue = false; // by its status, or by its amounts
    bool paid = false;       // nothing due, and not refunded
    bool highlight = false;

    // The primary button: "resume", "collect", "advance" or empty; with
    // collect and advance both due, advance goes on a row of its own.
    QString primary;
    bool advanceBelow = false;

    static OrderCardFacts of(const OrderCardFacts &inputs);
};

// The kitchen lane key of an order status: "new" for pending and draft,
// "confirmed", "preparing" and "ready" for themselves, else empty.
QString orderLaneKey(const QString &status);
QColor orderStatusColor(const QString &status);
QString orderStatusTitle(const QString &status, bool held);
QString orderStatusIcon(const QString &status, bool held);
QColor orderCardBackground(const QString &status, bool held, bool highlight);
QColor orderCardBorderColor(const QString &status, bool held, bool highlight);
QString orderChannelIcon(const QString &source);
// An ISO date-time text's age; empty or unparsable gives the empty text.
QString orderRelativeTime(const QString &isoText, const QDateTime &now);
// A number, or a text read as a number (0 when it is none), as money.
QString orderMoneyText(const QVariant &value, const QString &currency);

// The state behind PosOrderCard.qml.
class PosOrderCardState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap order READ order WRITE setOrder NOTIFY changed)
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY changed)
    Q_PROPERTY(bool isOnCart READ isOnCart WRITE setIsOnCart NOTIFY changed)
    Q_PROPERTY(bool resuming READ resuming WRITE setResuming NOTIFY changed)
    Q_PROPERTY(QString nextStatus READ nextStatus WRITE setNextStatus NOTIFY changed)
    Q_PROPERTY(QString nextStatusLabel READ nextStatusLabel WRITE setNextStatusLabel NOTIFY changed)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(bool resumeEnabled READ resumeEnabled WRITE setResumeEnabled NOTIFY changed)
    Q_PROPERTY(bool clearHeldEnabled READ clearHeldEnabled WRITE setClearHeldEnabled NOTIFY changed)

    // header band
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QColor statusPlate READ statusPlate NOTIFY changed)
    Q_PROPERTY(QColor statusOnPlate READ statusOnPlate NOTIFY changed)
    Q_PROPERTY(QString ageText READ ageText NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QColor cardBackground READ cardBackground NOTIFY changed)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY changed)
    // information box
    Q_PROPERTY(QString tokenText READ tokenText NOTIFY changed)
    Q_PROPERTY(QString tokenCaption READ tokenCaption NOTIFY changed)
    Q_PROPERTY(QColor typeColor READ typeColor NOTIFY changed)
    Q_PROPERTY(QString numberText READ numberText NOTIFY changed)
    Q_PROPERTY(QString tableName READ tableName NOTIFY changed)
    Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
    // Maps of label, color, icon.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // Maps of quantity, name, modifiers, amount.
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString moreItemsText READ moreItemsText NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString cancelReasonText READ cancelReasonText NOTIFY changed)
    Q_PROPERTY(QString cancelNote READ cancelNote NOTIFY changed)
    Q_PROPERTY(bool showCancelCallout READ showCancelCallout NOTIFY changed)
    // Maps of bg, border, fg.
    Q_PROPERTY(QVariantMap noteColors READ noteColors NOTIFY changed)
    Q_PROPERTY(QVariantMap cancelColors READ cancelColors NOTIFY changed)
    // action bar: maps of key, icon, label, destructive
    Q_PROPERTY(QVariantList iconActions READ iconActions NOTIFY changed)
    Q_PROPERTY(QString primary READ primary NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryIcon READ primaryIcon NOTIFY changed)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(bool advanceBelow READ advanceBelow NOTIFY changed)
    Q_PROPERTY(QString advanceLabel READ advanceLabel NOTIFY changed)
    Q_PROPERTY(bool showMarkReady READ showMarkReady NOTIFY changed)
    Q_PROPERTY(bool showMarkDone READ showMarkDone NOTIFY changed)
    Q_PROPERTY(QString markReadyLabel READ markReadyLabel NOTIFY changed)
    Q_PROPERTY(QString markDoneLabel READ markDoneLabel NOTIFY changed)
    // Maps of foreground, background, border.
    Q_PROPERTY(QVariantMap readyOutline READ readyOutline NOTIFY changed)
    Q_PROPERTY(bool canClearHeld READ canClearHeld NOTIFY changed)

public:
    explicit PosOrderCardState(QObject *parent = nullptr);

    const OrderCardFacts &facts() const { return m_facts; }
    // "now" of the age; empty restores the wall clock.
    void setClock(std::function<QDateTime()> now);

    QVariantMap order() const { return m_facts.order; }
    void setOrder(const QVariantMap &order);
    bool held() const { return m_facts.held; }
    void setHeld(bool held);
    bool isOnCart() const { return m_facts.onCart; }
    void setIsOnCart(bool onCart);
    bool resuming() const { return m_facts.resuming; }
    void setResuming(bool resuming);
    QString nextStatus() const { return m_facts.nextStatus; }
    void setNextStatus(const QString &status);
    QString nextStatusLabel() const { return m_facts.nextStatusLabel; }
    void setNextStatusLabel(const QString &label);
    QString currency() const { return m_facts.currency; }
    void setCurrency(const QString &currency);
    bool resumeEnabled() const { return m_facts.resumeGiven; }
    void setResumeEnabled(bool given);
    bool clearHeldEnabled() const { return m_facts.clearHeldGiven; }
    void setClearHeldEnabled(bool given);

    QString statusTitle() const;
    QColor statusColor() const;
    QString statusIcon() const;
    bool ready() const { return m_facts.statusLower == u"ready"; }
    QColor statusPlate() const;
    QColor statusOnPlate() const;
    QString ageText() const;
    QString amountText() const;
    QColor cardBackground() const;
    QColor cardBorder() const;
    QString tokenText() const;
    QString tokenCaption() const;
    QColor typeColor() const;
    QString numberText() const;
    QString tableName() const;
    QString customerName() const;
    QVariantList chips() const;
    QVariantList items() const;
    QString moreItemsText() const;
    QString notes() const;
    QString cancelReasonText() const;
    QString cancelNote() const;
    bool showCancelCallout() const;
    QVariantMap noteColors() const;
    QVariantMap cancelColors() const;
    QVariantList iconActions() const;
    QString primary() const { return m_facts.primary; }
    QString primaryLabel() const;
    QString primaryIcon() const;
    QColor primaryColor() const;
    bool primaryEnabled() const;
    bool advanceBelow() const { return m_facts.advanceBelow; }
    QString advanceLabel() const;
    bool showMarkReady() const { return m_facts.showMarkReady; }
    bool showMarkDone() const { return m_facts.showMarkDone; }
    QString markReadyLabel() const;
    QString markDoneLabel() const;
    QVariantMap readyOutline() const;
    bool canClearHeld() const { return m_facts.canClearHeld; }

    // The card's taps; each becomes one of the signals below.
    Q_INVOKABLE void runIconAction(const QString &key);
    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void pressAdvance();
    Q_INVOKABLE void markReady();
    Q_INVOKABLE void markDone();
    Q_INVOKABLE void clearHeld();
    Q_INVOKABLE void openDetails();
    // The number without one leading "#" to the clipboard, then a toast.
    Q_INVOKABLE void copyNumber();

signals:
    void changed();
    void detailsRequested();
    void resumeRequested();
    void statusRequested(const QString &status);
    void cancelRequested();
    void clearHeldRequested();
    void collectRequested();
    void printReceiptRequested();
    void printKotRequested();

private:
    void recompute();

    OrderCardFacts m_facts;
    std::function<QDateTime()> m_clock;
};
