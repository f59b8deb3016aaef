#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <optional>

#include "screens/cart/pos_row_model.h"

class PosController;

// The ticket's lines: one expanded line at most, quantity, removal and the
// line note, every change through the controller. Redraws only on a new cart
// revision, reveal counter or currency.
class CartLinesPaneState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY changed)
    Q_PROPERTY(bool handheld READ handheld WRITE setHandheld NOTIFY changed)
    Q_PROPERTY(int noteDebounceMs READ noteDebounceMs WRITE setNoteDebounceMs NOTIFY changed)
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(int expandedIndex READ expandedIndexValue NOTIFY changed) // -1: none
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    explicit CartLinesPaneState(QObject *parent = nullptr);

    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    void setController(PosController *controller);
    bool handheld() const { return m_handheld; }
    void setHandheld(bool handheld);
    int noteDebounceMs() const { return m_noteDebounceMs; }
    void setNoteDebounceMs(int ms);

    // key, name, itemType, options, note, quantity, lineTotal, unitPrice, unitPricePlain, expanded.
    QList<QVariantMap> rows() const { return m_model->rows(); }
    QObject *model() const { return m_model; }
    std::optional<int> expandedIndex() const { return m_expanded; }
    int expandedIndexValue() const { return m_expanded.value_or(-1); }
    bool empty() const { return m_model->count() == 0; }

    // Row key "cart-<index>-<item id>-<variant id or 0>".
    static QString rowKey(int index, qint64 itemId, std::optional<qint64> variantId);

    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void increment(int index);
    Q_INVOKABLE void decrement(int index);
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE void setNotes(int index, const QString &text);
    // The note field: each edit restarts the wait; done sends at once.
    Q_INVOKABLE void noteEdited(int index, const QString &text);
    Q_INVOKABLE void noteDone(int index, const QString &text);
    // The note field went away: its pending edit is dropped.
    Q_INVOKABLE void noteClosed();
    // Sends a note still waiting for its pause at once.
    void sendPendingNote();
    bool notePending() const { return m_noteTimer.isActive(); }

signals:
    void changed();

private:
    void onControllerChanged();
    void redraw();
    void chooseExpanded(int lineCount);
    QString currency() const;

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_editsConnection;
    bool m_handheld = false;
    int m_noteDebounceMs = 280;
    int m_seenRevision = -1;
    int m_seenReveal = -1;
    QString m_seenCurrency;
    QString m_seenLanguage;
    int m_lastRevealSeen = -1;
    std::optional<int> m_expanded;
    PosRowModel *m_model = nullptr;
    QTimer m_noteTimer;
    int m_noteIndex = -1;
    QString m_noteText;
};
