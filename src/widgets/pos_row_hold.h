#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <optional>

// Holds a list's rows in place (the row model's "touched") while a finger or
// the mouse is down on the list, or the list moves. It watches the window's
// presses before any card takes them, so every button and the flick work as
// before, and only a lift the system reports ends the press: one made up by
// an overlay that takes the pointer does not.
//
// A card acts only once it has stood still: a press on a card that moved on
// screen within stillMs (a re-sort, an order gone above it, a scroll) does
// nothing, so a tap meant for the card that was there never reaches the one
// that came. Rows that arrive above the cards shown do not push them down:
// the list keeps what it shows in place and counts them in newAbove. Another
// list altogether (the model reset: a page, filter or search of its own)
// starts at its first card with nothing counted.
class PosRowHold : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *rows READ rows WRITE setRows NOTIFY changed)
    // A ListView or Flickable.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY changed)
    // How deep under the view's content the cards lie: 1 for a ListView's
    // delegates, more where a Flickable holds sections of cards.
    Q_PROPERTY(int cardDepth READ cardDepth WRITE setCardDepth NOTIFY changed)
    Q_PROPERTY(int stillMs READ stillMs WRITE setStillMs NOTIFY changed)
    // Rows that came since the list showed whose cards lie above the view and
    // have not been in it since.
    Q_PROPERTY(int newAbove READ newAbove NOTIFY newAboveChanged)

public:
    static constexpr int defaultStillMs = 500;

    explicit PosRowHold(QObject *parent = nullptr);
    ~PosRowHold() override;

    QObject *rows() const { return m_rows; }
    void setRows(QObject *rows);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    int cardDepth() const { return m_cardDepth; }
    void setCardDepth(int depth);
    int stillMs() const { return m_stillMs; }
    void setStillMs(int ms);
    int newAbove() const { return m_newAbove; }

    // Scrolls to the top, where the new rows are.
    Q_INVOKABLE void showNewAbove();
    // Whether a press at this scene point would reach a card that has stood still.
    bool standsStill(const QPointF &scenePoint);
    // The cards have shown and the moment after, when their moves do not count, is over.
    bool settled() const { return !m_fresh && m_clock.isValid() && m_clock.elapsed() >= m_settlingUntil; }

signals:
    void changed();
    void newAboveChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void update();
    void onContentMoved();
    void recountNewAbove();

private:
    struct Seen
    {
        QPointF at;
        qint64 movedAt = 0;
    };

    void watchWindow();
    void startOver();
    void sample();
    std::optional<qint64> rebuiltInPlace(const QQuickItem *item, const QPointF &at) const;
    QQuickItem *content() const;
    // The press at this point lands on the list's content, not on something over it.
    bool reachesCards(const QPointF &scenePoint) const;
    // What makes the row's cards: the ListView, or a Repeater inside the view.
    QQuickItem *rowHost() const;
    QQuickItem *cardAt(QQuickItem *host, int row) const;
    // The first row whose card shows in the view, or the row count.
    int firstShownRow(QQuickItem *host) const;
    void toBeginning();
    void holdAnchor();
    void keepAnchor();
    void correctAnchor();
    void releaseAnchor();
    // The furthest the view scrolls down (its contentY), room lent included.
    qreal scrollEnd() const;
    // Extra room below the view's last card, on top of its own bottomMargin.
    void lendRoom(qreal room);
    void repayRoom();
    void setNewAbove(int count);

    QPointer<QObject> m_rows;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QHash<QQuickItem *, Seen> m_seen;
    // Cards seen at the last frame under a name no other card had.
    QHash<QString, Seen> m_named;
    QElapsedTimer m_clock;
    QPointer<QQuickItem> m_anchor;
    qreal m_anchorY = 0;
    int m_anchorRow = -1;
    qreal m_lentRoom = 0;
    // Frames until the anchor is let go, and which hold a late let-go belongs to.
    int m_anchorFrames = 0;
    int m_anchorGeneration = 0;
    bool m_anchorTimeUp = false;
    bool m_movesPending = false;
    QList<QMetaObject::Connection> m_anchorWatch;
    int m_cardDepth = 1;
    int m_stillMs = defaultStillMs;
    int m_newAbove = 0;
    // Rows that came while the list showed cards, not yet seen in the view.
    QList<QPersistentModelIndex> m_newRows;
    // The list has shown cards since its rows were (re)set.
    bool m_hasShown = false;
    bool m_pressed = false;
    // No frame has shown the cards since the list (re)appeared.
    bool m_fresh = true;
    qint64 m_settlingUntil = 0;
};
