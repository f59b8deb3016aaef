/*
 * Declares the state a bill dialog binds to, with one changed() signal behind all properties, so a
 * single emit refreshes every binding. The view sets the table and the order, records the choices
 * through the setters and invokables, and then calls request() or clear(). These start the
 * coroutines of the same purpose detached, and the view learns of the outcome through busy and
 * closeRequested().
 */
#pragma once

#include <QVariantList>

#include "screens/waiter/waiter_screen_state.h"

// The bill dialog of a table: its ticket's totals and lines, and the request
// to the register in full, by items or in equal parts with a note; once the
// table has a request, the request and its cancellation.
class WaiterBillState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(QVariant order READ orderValue WRITE setOrderValue NOTIFY changed)
    Q_PROPERTY(qint64 tableId MEMBER m_tableId NOTIFY changed)
    Q_PROPERTY(QString tableName MEMBER m_tableName NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(int parts READ parts NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool requested READ requested NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(QString equalPreview READ equalPreview NOTIFY changed)
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY changed)
    Q_PROPERTY(QString discountText READ discountText NOTIFY changed) // "" none
    Q_PROPERTY(QString taxText READ taxText NOTIFY changed)           // "" none
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    // Every line between the subtotal and the total: {label, value, highlight}.
    Q_PROPERTY(QVariantList totalsRows READ totalsRows NOTIFY changed)
    Q_PROPERTY(QString requestedHint READ requestedHint NOTIFY changed)

public:
    // Counted in UTF-16 units, as QString::left() cuts; setNote() shortens longer text without
    // notice.
    static constexpr int noteLimit = 120;

    explicit WaiterBillState(QObject *parent = nullptr);

    QVariant orderValue() const;
    void setOrderValue(const QVariant &order);
    void setOrder(std::optional<QJsonObject> order);
    QString mode() const { return m_mode; }
    void setMode(const QString &mode);
    int parts() const { return m_parts; }
    QString note() const { return m_note; }
    void setNote(const QString &note);
    bool busy() const { return m_busy; }
    bool requested() const;
    QString title() const;
    QString subtitle() const;
    QVariantList items() const;
    QList<qint64> selectedIds() const { return m_selected; }
    double selectedAmount() const;
    QString selectedText() const;
    double perPart() const;
    QString equalPreview() const;
    QString subtotalText() const;
    QString discountText() const;
    QString taxText() const;
    QString totalText() const;
    QVariantList totalsRows() const;
    QString requestedHint() const;

    Q_INVOKABLE void toggleItem(qint64 itemId);
    Q_INVOKABLE void stepParts(int delta);
    Q_INVOKABLE void request();
    Q_INVOKABLE void clear();

    // For callers that need to wait for the end. A failure of the awaited call is shown as a toast
    // in finish() and does not reach them.
    QCoro::Task<void> requestAsync();
    QCoro::Task<void> clearAsync();

signals:
    // Sent only after a request or a cancellation has succeeded.
    void closeRequested();

private:
    // Both parameters are taken by value: the coroutine goes on after its first suspension, when
    // references to a caller's temporaries could dangle.
    QCoro::Task<void> finish(QCoro::Task<void> work, QString doneText);

    // Empty when there is no ticket; the amounts are then worked out from an empty object.
    std::optional<QJsonObject> m_order;
    qint64 m_tableId = 0;
    QString m_tableName;
    QString m_mode = QStringLiteral("full");
    // In the order of ticking, each id once.
    QList<qint64> m_selected;
    // Stays between 2 and 20; perPart() divides by it.
    int m_parts = 2;
    QString m_note;
    bool m_busy = false;
};
