#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <optional>

// Tells a list's row model (PosRowModel) what its view is doing: "touched"
// while a finger or the mouse is down on the list or the list moves, "away"
// while it is scrolled off its top, and which row shows first. The model then
// holds back the rows that arrive above the cards shown (newAbove counts
// them) until the list is back at its top or they are asked for, so nothing in
// view is pushed away. The hold watches the window's presses before any card
// takes them, so every button and the flick work as before, and only a lift
// the system reports ends the press: one made up by an overlay that takes the
// pointer does not.
//
// A card acts only once it has stood still: a press on a card that moved on
// screen within stillMs (rows that came in at the top, a row gone above it, a
// scroll) does nothing, so a tap meant for the card that was there never
// reaches the one that came. Another list altogether (the model reset: a
// page, filter or search of its own) starts at its first card.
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
    // Whether arrivals wait while the list is away from its top; off for a
    // list with no pill to tell of them.
    Q_PROPERTY(bool waitsForTop READ waitsForTop WRITE setWaitsForTop NOTIFY changed)
    // Rows that arrived above the cards shown and wait to be put in.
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
    bool waitsForTop() const { return m_waitsForTop; }
    void setWaitsForTop(bool waits);
    int newAbove() const;

    // Scrolls to the top and puts in what waited there.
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
    void followScroll();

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
    int firstShownRow() const;
    bool awayFromTop() const;
    void toBeginning();
    // The view's own state handed to the rows: nothing held.
    void letGo();

    QPointer<QObject> m_rows;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QHash<QQuickItem *, Seen> m_seen;
    // Cards seen at the last frame under a name no other card had.
    QHash<QString, Seen> m_named;
    QElapsedTimer m_clock;
    int m_cardDepth = 1;
    int m_stillMs = defaultStillMs;
    bool m_waitsForTop = true;
    bool m_pressed = false;
    // No frame has shown the cards since the list (re)appeared.
    bool m_fresh = true;
    qint64 m_settlingUntil = 0;
};
