#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

#include "models/venue.h"
#include "screens/payment/money_input.h"

class PosController;
Q_MOC_INCLUDE("providers/pos_controller.h")

// Counted minus expected in whole cents (halves away from zero).
double shiftVariance(double counted, double expected);

// The opening form, shared by the blocking overlay and the on-demand dialog;
// `dialog` selects the dialog's behaviour where the two differ.
class PosOpenShiftFormState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool dialog READ dialog WRITE setDialog NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString amountNote READ amountNote NOTIFY changed)
    Q_PROPERTY(QString notesText READ notesText WRITE setNotesText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString floatForText READ floatForText NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    // Enter in the notes field submits in the dialog, adds a line in the overlay.
    Q_PROPERTY(bool notesEnterSubmits READ dialog NOTIFY changed)

public:
    explicit PosOpenShiftFormState(QObject *parent = nullptr);
    ~PosOpenShiftFormState() override;

    PosController *controller() const;
    void setController(PosController *controller);
    bool dialog() const { return m_dialog; }
    void setDialog(bool on);
    QString amountText() const { return m_amount.text(); }
    QString amountNote() const { return m_amount.note(); }
    void setAmountText(const QString &text);
    QString notesText() const { return m_notes; }
    void setNotesText(const QString &text);
    bool busy() const { return m_busy; }
    QString title() const;
    QString subtitle() const;
    QString floatForText() const;
    QString currency() const;

    // Opens the shift; true after success. A second call while busy returns false at once.
    QCoro::Task<bool> submitAsync();
    Q_INVOKABLE void submit();
    // The form is going away: a request still running leaves it alone. The
    // blocking card goes when a shift opened elsewhere: a float typed on it
    // and never sent is said to be lost, not dropped in silence.
    Q_INVOKABLE void dispose();

signals:
    void changed();
    // The dialog closes itself with true.
    void opened();
    // The dialog closes itself with false: the branch's shift is open, not by
    // this form's own request.
    void shiftOpenElsewhere();

private:
    // The branch's shift is open as this register last heard.
    bool shiftIsOpen() const;
    // A dialog left open over a register that learns of an open shift goes,
    // as the blocking card does; its own request in flight decides for itself.
    void leaveWhenShiftOpen();
    void sayFloatNotRecorded() const;

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    PosMoneyText m_amount;
    QString m_notes;
    bool m_dialog = false;
    bool m_busy = false;
    bool m_disposed = false;
    bool m_left = false;
};

// The closing dialog: summary, counted cash, variance, notes.
class PosCloseShiftDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString countedText READ countedText WRITE setCountedText NOTIFY changed)
    Q_PROPERTY(QString countedNote READ countedNote NOTIFY changed)
    Q_PROPERTY(QString notesText READ notesText WRITE setNotesText NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString ordersTotalText READ ordersTotalText NOTIFY changed)
    Q_PROPERTY(QString paidOrdersLine READ paidOrdersLine NOTIFY changed)
    Q_PROPERTY(QVariantList methodRows READ methodRows NOTIFY changed)
    Q_PROPERTY(QString tipsLine READ tipsLine NOTIFY changed)
    Q_PROPERTY(QVariantList moneyRows READ moneyRows NOTIFY changed)
    // "" (no count yet: a neutral banner), "balanced", "over" or "short".
    Q_PROPERTY(QString varianceState READ varianceState NOTIFY changed)
    Q_PROPERTY(QString varianceText READ varianceText NOTIFY changed)
    // Set when Close found the shift's figures moved since they were shown:
    // the card shows the new ones and a second Close confirms.
    Q_PROPERTY(QString figuresMovedText READ figuresMovedText NOTIFY changed)

public:
    explicit PosCloseShiftDialogState(QObject *parent = nullptr);
    ~PosCloseShiftDialogState() override;

    PosController *controller() const;
    void setController(PosController *controller);
    QString countedText() const { return m_counted.text(); }
    QString countedNote() const { return m_counted.note(); }
    void setCountedText(const QString &text);
    QString notesText() const { return m_notes; }
    void setNotesText(const QString &text);
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasSummary() const { return m_summary.has_value(); }
    bool canClose() const { return !m_busy && !m_loading && m_summary.has_value() && m_counted.amount(); }
    QString currency() const;
    const std::optional<PosShiftCloseSummary> &summary() const { return m_summary; }

    QString ordersTotalText() const;
    QString paidOrdersLine() const;
    QVariantList methodRows() const;
    QString tipsLine() const;
    QVariantList moneyRows() const;
    std::optional<double> variance() const;
    QString varianceState() const;
    QString varianceText() const;
    QString figuresMovedText() const { return m_figuresMoved; }

    // The drawer should hold what the server counts and the cash of this
    // register's sales of the shift that are still queued offline.
    double expectedCash() const;
    const PosUnsyncedCash &unsyncedCash() const { return m_unsynced; }

    // Shows a summary as if it had been loaded (pictures).
    void showSummary(const PosShiftCloseSummary &summary, const PosUnsyncedCash &unsynced = {});
    // Says, as Close does, that the figures moved from these (pictures).
    void showFiguresMovedFrom(const PosShiftCloseSummary &before);

    QCoro::Task<void> loadAsync();
    QCoro::Task<bool> submitAsync();
    Q_INVOKABLE void load();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void dispose() { m_disposed = true; }

signals:
    void changed();
    void closed();
    // The summary arrived: the counted field takes the focus.
    void summaryLoaded();

private:
    struct Figures
    {
        PosShiftCloseSummary summary;
        PosUnsyncedCash unsynced;
    };
    // The server's summary with this register's waiting cash sales.
    static QCoro::Task<Figures> readFigures(QPointer<PosController> controller);
    static bool sameFigures(const Figures &a, const Figures &b);
    QString movedText(const Figures &before) const;
    QString money(double amount) const;
    bool countedHoldsAmount() const;
    // What the counted row and the variance show while the count is no amount.
    static QString noFigure();
    // After a refusal: when the shift the register showed open before the
    // request is now known closed, the dialog gives way to the open-shift
    // card with the server's word.
    bool hasOpenShift() const;
    bool leaveIfShiftGone(bool hadShift, const QString &why);

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    PosMoneyText m_counted;
    QString m_notes;
    std::optional<PosShiftCloseSummary> m_summary;
    PosUnsyncedCash m_unsynced;
    std::optional<QString> m_error;
    QString m_figuresMoved;
    bool m_loading = true;
    bool m_busy = false;
    bool m_disposed = false;
    int m_loadGeneration = 0;
};
