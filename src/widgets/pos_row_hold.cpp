#include "widgets/pos_row_hold.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QTouchEvent>

#include <limits>

namespace {

// A card that has not moved since the list showed it.
constexpr qint64 longAgo = std::numeric_limits<qint64>::min() / 4;

} // namespace

PosRowHold::PosRowHold(QObject *parent)
    : QObject(parent)
{
    m_clock.start();
}

PosRowHold::~PosRowHold()
{
    if (m_rows)
        m_rows->setProperty("touched", false);
}

void PosRowHold::setRows(QObject *rows)
{
    if (m_rows == rows)
        return;
    if (m_rows) {
        m_rows->setProperty("touched", false);
        disconnect(m_rows, nullptr, this, nullptr);
    }
    m_rows = rows;
    if (auto *model = qobject_cast<QAbstractItemModel *>(rows)) {
        const auto before = [this] { holdAnchor(); };
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, before);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) {
                    holdAnchor();
                    // The card kept in place is going: nothing to keep.
                    if (m_anchorRow >= first && m_anchorRow <= last)
                        releaseAnchor();
                    else if (m_anchorRow > last)
                        m_anchorRow -= last - first + 1;
                });
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, before);
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this, model](const QModelIndex &, int first, int last) {
                    if (m_anchor && m_anchorRow >= 0 && first <= m_anchorRow)
                        m_anchorRow += last - first + 1;
                    // Rows that fill a list not yet shown are not news.
                    if (m_hasShown) {
                        for (int row = first; row <= last; ++row)
                            m_newRows << QPersistentModelIndex(model->index(row, 0));
                    }
                    keepAnchor();
                    recountNewAbove();
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            keepAnchor();
            recountNewAbove();
        });
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    const int count = last - first + 1;
                    if (m_anchorRow >= first && m_anchorRow <= last)
                        m_anchorRow = to > first ? to - count + (m_anchorRow - first) : to + (m_anchorRow - first);
                    else if (first < m_anchorRow && to > m_anchorRow)
                        m_anchorRow -= count;
                    else if (first > m_anchorRow && to <= m_anchorRow)
                        m_anchorRow += count;
                    // A re-sort comes as many moves: the view lays them out
                    // together, and the card is put back once, after the last.
                    if (m_movesPending)
                        return;
                    m_movesPending = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            m_movesPending = false;
                            keepAnchor();
                            recountNewAbove();
                        },
                        Qt::QueuedConnection);
                });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            releaseAnchor();
            m_newRows.clear();
            setNewAbove(0);
            lendRoom(0);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_hasShown = false;
            startOver();
            toBeginning();
        });
    }
    // Rows that wait for the list to rest are not where they will stay.
    if (rows && rows->metaObject()->indexOfSignal("heldChanged()") >= 0)
        connect(rows, SIGNAL(heldChanged()), this, SLOT(recountNewAbove()));
    m_newRows.clear();
    m_hasShown = false;
    setNewAbove(0);
    update();
    emit changed();
}

void PosRowHold::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view) {
        // The old view gets its own bottom margin back.
        lendRoom(0);
        disconnect(m_view, nullptr, this, nullptr);
    }
    m_lentRoom = 0;
    m_view = view;
    m_newRows.clear();
    m_hasShown = false;
    setNewAbove(0);
    if (view) {
        connect(view, &QQuickItem::windowChanged, this, &PosRowHold::watchWindow);
        if (view->metaObject()->indexOfSignal("movingChanged()") >= 0)
            connect(view, SIGNAL(movingChanged()), this, SLOT(update()));
        if (view->metaObject()->indexOfSignal("contentYChanged()") >= 0)
            connect(view, SIGNAL(contentYChanged()), this, SLOT(onContentMoved()));
        if (view->metaObject()->indexOfSignal("contentHeightChanged()") >= 0)
            connect(view, SIGNAL(contentHeightChanged()), this, SLOT(onContentMoved()));
    }
    startOver();
    watchWindow();
    update();
    emit changed();
}

void PosRowHold::setCardDepth(int depth)
{
    if (m_cardDepth == qMax(1, depth))
        return;
    m_cardDepth = qMax(1, depth);
    startOver();
    emit changed();
}

void PosRowHold::setStillMs(int ms)
{
    if (m_stillMs == qMax(0, ms))
        return;
    m_stillMs = qMax(0, ms);
    emit changed();
}

void PosRowHold::watchWindow()
{
    QQuickWindow *window = m_view ? m_view->window() : nullptr;
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        // Every move on screen takes a frame: each frame tells where the cards are.
        connect(window, &QQuickWindow::afterAnimating, this, &PosRowHold::sample);
    }
    m_pressed = false;
    startOver();
    update();
}

QQuickItem *PosRowHold::content() const
{
    if (!m_view)
        return nullptr;
    if (auto *item = m_view->property("contentItem").value<QQuickItem *>())
        return item;
    return m_view;
}

// The cards seen next are as if the list first showed them.
void PosRowHold::startOver()
{
    m_seen.clear();
    m_fresh = true;
}

void PosRowHold::sample()
{
    if (m_anchorFrames > 0 && --m_anchorFrames == 0 && m_anchorTimeUp)
        releaseAnchor();
    QQuickItem *root = content();
    if (!root || !m_view->isVisible()) {
        startOver();
        return;
    }
    const qint64 now = m_clock.elapsed();
    // The cards seen for the first time are where the list first showed
    // them: they count as still from the start.
    const bool first = m_fresh;
    QHash<QQuickItem *, Seen> previous = std::exchange(m_seen, {});
    QHash<QString, Seen> named;
    QSet<QString> repeated;
    const auto visit = [&](auto &self, QQuickItem *item, int depth) -> void {
        const QList<QQuickItem *> children = item->childItems();
        for (QQuickItem *child : children) {
            if (!child->isVisible())
                continue;
            const QPointF at = child->mapToScene(QPointF());
            const auto was = previous.constFind(child);
            // While the list settles after it first shows, nobody aims at a card yet.
            Seen seen{at, first || now < m_settlingUntil ? longAgo : now};
            if (was != previous.cend()) {
                if (was->at == at || now < m_settlingUntil)
                    seen.movedAt = was->movedAt;
            } else {
                seen.movedAt = rebuiltInPlace(child, at).value_or(seen.movedAt);
            }
            m_seen.insert(child, seen);
            const QString name = child->objectName();
            if (!name.isEmpty() && !repeated.contains(name)) {
                if (named.contains(name)) {
                    named.remove(name);
                    repeated.insert(name);
                } else {
                    named.insert(name, seen);
                }
            }
            if (depth < m_cardDepth)
                self(self, child, depth + 1);
        }
    };
    visit(visit, root, 1);
    m_named = std::move(named);
    // An empty list (still loading) has shown no card yet.
    if (first && !m_seen.isEmpty()) {
        m_fresh = false;
        m_settlingUntil = now + m_stillMs;
    }
    if (const auto *model = qobject_cast<QAbstractItemModel *>(m_rows.data()); model && model->rowCount() > 0)
        m_hasShown = m_hasShown || !m_seen.isEmpty();
    // Cards settle into their places as the frames are laid out.
    if (!m_newRows.isEmpty())
        recountNewAbove();
}

std::optional<qint64> PosRowHold::rebuiltInPlace(const QQuickItem *item, const QPointF &at) const
{
    // A list that rebuilds its cards for every change (a repeater over a
    // list of tables) makes a new card for the same row in the same place:
    // its own name, one of a kind, where the old one stood.
    const auto was = m_named.constFind(item->objectName());
    if (item->objectName().isEmpty() || was == m_named.cend() || was->at != at)
        return std::nullopt;
    return was->movedAt;
}

bool PosRowHold::reachesCards(const QPointF &scenePoint) const
{
    QQuickItem *root = content();
    QQuickItem *item = m_window ? m_window->contentItem() : nullptr;
    QQuickItem *deepest = nullptr;
    while (item) {
        deepest = item;
        const QPointF at = item->mapFromScene(scenePoint);
        item = item->childAt(at.x(), at.y());
    }
    for (QQuickItem *up = deepest; up; up = up->parentItem()) {
        if (up == root)
            return true;
    }
    return false;
}

bool PosRowHold::standsStill(const QPointF &scenePoint)
{
    QQuickItem *root = content();
    // Something over the list (a pill, a banner) takes this press itself.
    if (!root || m_stillMs == 0 || !reachesCards(scenePoint))
        return true;
    const qint64 now = m_clock.elapsed();
    QQuickItem *item = root;
    for (int depth = 1; depth <= m_cardDepth && item; ++depth) {
        QQuickItem *card = nullptr;
        const QList<QQuickItem *> children = item->childItems();
        // The topmost card under the point, as the press finds it.
        for (auto it = children.crbegin(); it != children.crend() && !card; ++it) {
            QQuickItem *child = *it;
            if (child->isVisible() && child->contains(child->mapFromScene(scenePoint)))
                card = child;
        }
        if (!card)
            return true;
        const QPointF at = card->mapToScene(QPointF());
        auto seen = m_seen.find(card);
        // Laid out since the last frame: it moves with this press.
        if (seen == m_seen.end()) {
            // The list shows for the first time: nothing has moved yet.
            const std::optional<qint64> stood = m_fresh ? std::optional<qint64>(longAgo) : rebuiltInPlace(card, at);
            seen = m_seen.insert(card, Seen{at, stood.value_or(now)});
            if (!stood)
                return false;
        }
        if (seen->at != at) {
            seen->at = at;
            if (now >= m_settlingUntil) {
                seen->movedAt = now;
                return false;
            }
        }
        if (now - seen->movedAt < m_stillMs)
            return false;
        item = card;
    }
    return true;
}

QQuickItem *PosRowHold::rowHost() const
{
    const auto showsRows = [this](QQuickItem *item) {
        return qvariant_cast<QObject *>(item->property("model")) == m_rows;
    };
    // A ListView shows the rows itself; a Flickable holds a Repeater of them.
    if (!m_view || !m_rows || showsRows(m_view))
        return m_view && m_rows && m_view->metaObject()->indexOfMethod("itemAtIndex(int)") >= 0 ? m_view.data() : nullptr;
    QList<QQuickItem *> level{content()};
    for (int depth = 0; depth < m_cardDepth && !level.isEmpty(); ++depth) {
        QList<QQuickItem *> next;
        for (QQuickItem *item : std::as_const(level)) {
            const QList<QQuickItem *> children = item ? item->childItems() : QList<QQuickItem *>();
            for (QQuickItem *child : children) {
                if (child->metaObject()->indexOfMethod("itemAt(int)") >= 0 && showsRows(child))
                    return child;
                next << child;
            }
        }
        level = std::move(next);
    }
    return nullptr;
}

void PosRowHold::holdAnchor()
{
    if (m_anchor || !m_view || !m_view->isVisible())
        return;
    QQuickItem *root = content();
    QQuickItem *host = rowHost();
    const auto *model = qobject_cast<QAbstractItemModel *>(m_rows);
    if (!root || !host || !model)
        return;
    // The first card whose lower edge shows: what the eye holds on to.
    QQuickItem *best = nullptr;
    qreal bestY = 0;
    int bestRow = -1;
    const char *method = host == m_view ? "itemAtIndex" : "itemAt";
    for (int row = 0; row < model->rowCount(); ++row) {
        QQuickItem *card = nullptr;
        QMetaObject::invokeMethod(host, method, Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, row));
        if (!card || !card->isVisible() || card->height() <= 0)
            continue;
        const qreal y = card->mapToItem(m_view, QPointF()).y();
        if (y + card->height() <= 0 || y >= m_view->height())
            continue;
        if (!best || y < bestY) {
            best = card;
            bestY = y;
            bestRow = row;
        }
    }
    if (!best)
        return;
    m_anchor = best;
    m_anchorY = bestY;
    m_anchorRow = bestRow;
    // One change of the rows may come in several steps, and the cards it
    // brings take their full height only when laid out for the next frame:
    // the anchor holds for a moment and until a frame after that (a busy
    // machine may draw two frames before the layout settles; an unshown
    // list draws none).
    m_anchorFrames = 2;
    m_anchorTimeUp = false;
    const int generation = ++m_anchorGeneration;
    QPointer<PosRowHold> self(this);
    QTimer::singleShot(250, this, [self, generation] {
        if (!self || self->m_anchorGeneration != generation)
            return;
        self->m_anchorTimeUp = true;
        if (self->m_anchorFrames == 0 || !self->m_view || !self->m_view->isVisible()) {
            self->releaseAnchor();
            self->recountNewAbove();
        }
    });
}

void PosRowHold::releaseAnchor()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_anchorWatch))
        disconnect(watch);
    m_anchorWatch.clear();
    m_anchor = nullptr;
    m_anchorRow = -1;
    m_anchorFrames = 0;
}

void PosRowHold::correctAnchor()
{
    if (!m_anchor || !m_view)
        return;
    const qreal delta = m_anchor->mapToItem(m_view, QPointF()).y() - m_anchorY;
    if (qFuzzyIsNull(delta) || m_view->metaObject()->indexOfProperty("contentY") < 0)
        return;
    const qreal target = m_view->property("contentY").toReal() + delta;
    // Near the end of the list there is too little below the card to scroll
    // it back where it was, and the view pulls it down to its end as soon as
    // its content next changes size: room is lent below the last card.
    const qreal shortOf = target - scrollEnd();
    if (shortOf > 0)
        lendRoom(m_lentRoom + shortOf);
    m_view->setProperty("contentY", target);
}

qreal PosRowHold::scrollEnd() const
{
    return m_view->property("originY").toReal() + m_view->property("contentHeight").toReal()
         + m_view->property("bottomMargin").toReal() - m_view->height();
}

void PosRowHold::lendRoom(qreal room)
{
    if (!m_view || m_view->metaObject()->indexOfProperty("bottomMargin") < 0 || qFuzzyCompare(room + 1, m_lentRoom + 1))
        return;
    const qreal own = m_view->property("bottomMargin").toReal() - m_lentRoom;
    m_lentRoom = qMax<qreal>(0, room);
    m_view->setProperty("bottomMargin", own + m_lentRoom);
}

void PosRowHold::repayRoom()
{
    if (!m_view || m_lentRoom <= 0)
        return;
    // Only what keeps the view where it is stays lent: the blank room goes
    // as the list is scrolled back up, and never comes back.
    const qreal used = m_view->property("contentY").toReal() - (scrollEnd() - m_lentRoom);
    if (used < m_lentRoom)
        lendRoom(qMax<qreal>(0, used));
}

void PosRowHold::keepAnchor()
{
    if (!m_anchor || !m_view)
        return;
    // The view lays its cards out now, not at the next frame, so the
    // correction lands before anything is drawn.
    if (m_view->metaObject()->indexOfMethod("forceLayout()") >= 0)
        QMetaObject::invokeMethod(m_view, "forceLayout");
    for (QQuickItem *item = m_anchor->parentItem(); item && item != m_view; item = item->parentItem()) {
        if (item->metaObject()->indexOfMethod("forceLayout()") >= 0)
            QMetaObject::invokeMethod(item, "forceLayout");
    }
    if (!m_anchor)
        return;
    correctAnchor();
    // What lies above it may still grow as it is laid out (a new card's text,
    // a heading that appears above the column holding it).
    if (m_anchorWatch.isEmpty()) {
        QQuickItem *content = this->content();
        for (QQuickItem *item = m_anchor; item && item != content && item != m_view; item = item->parentItem())
            m_anchorWatch << connect(item, &QQuickItem::yChanged, this, &PosRowHold::correctAnchor);
    }
}

void PosRowHold::onContentMoved()
{
    repayRoom();
    if (!m_newRows.isEmpty())
        recountNewAbove();
}

QQuickItem *PosRowHold::cardAt(QQuickItem *host, int row) const
{
    QQuickItem *card = nullptr;
    if (host)
        QMetaObject::invokeMethod(host, host == m_view ? "itemAtIndex" : "itemAt", Q_RETURN_ARG(QQuickItem *, card),
                                  Q_ARG(int, row));
    return card;
}

int PosRowHold::firstShownRow(QQuickItem *host) const
{
    const auto *model = qobject_cast<QAbstractItemModel *>(m_rows);
    const int rows = model ? model->rowCount() : 0;
    for (int row = 0; row < rows; ++row) {
        const QQuickItem *card = cardAt(host, row);
        if (card && card->isVisible() && card->mapToItem(m_view, QPointF(0, card->height())).y() > 0)
            return row;
    }
    return rows;
}

void PosRowHold::recountNewAbove()
{
    m_newRows.removeIf([](const QPersistentModelIndex &row) { return !row.isValid(); });
    QQuickItem *host = rowHost();
    if (m_newRows.isEmpty() || !host) {
        setNewAbove(0);
        return;
    }
    // A card held in place, or rows that wait for the list to rest, may show
    // a new card where it will not stay: it is seen only where the cards rest.
    const bool resting = !m_anchor && !(m_rows && m_rows->property("held").toBool());
    std::optional<int> firstShown;
    int above = 0;
    for (auto it = m_newRows.begin(); it != m_newRows.end();) {
        const int row = it->row();
        const QQuickItem *card = cardAt(host, row);
        bool isAbove = false;
        bool inView = false;
        if (card && card->isVisible()) {
            const qreal middle = card->mapToItem(m_view, QPointF(0, card->height() / 2)).y();
            isAbove = middle < 0;
            inView = !isAbove && middle <= m_view->height();
        } else {
            // Not laid out: far above the cards shown, or far below them.
            if (!firstShown)
                firstShown = firstShownRow(host);
            isAbove = row < *firstShown;
        }
        if (inView && resting && m_view->isVisible()) {
            it = m_newRows.erase(it);
            continue;
        }
        above += isAbove ? 1 : 0;
        ++it;
    }
    setNewAbove(above);
}

void PosRowHold::toBeginning()
{
    if (!m_view)
        return;
    // A flick or a return to the bounds still running would carry the view off again.
    if (m_view->metaObject()->indexOfMethod("cancelFlick()") >= 0)
        QMetaObject::invokeMethod(m_view, "cancelFlick");
    if (m_view->metaObject()->indexOfMethod("positionViewAtBeginning()") >= 0)
        QMetaObject::invokeMethod(m_view, "positionViewAtBeginning");
    else
        m_view->setProperty("contentY", m_view->property("originY"));
}

void PosRowHold::showNewAbove()
{
    // Asked for the top: a card still laid out must not pull the list back.
    releaseAnchor();
    toBeginning();
    m_newRows.clear();
    setNewAbove(0);
}

void PosRowHold::setNewAbove(int count)
{
    if (m_newAbove == count)
        return;
    m_newAbove = count;
    emit newAboveChanged();
}

bool PosRowHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: {
        const auto *pointer = static_cast<QPointerEvent *>(event);
        bool onList = false;
        bool still = true;
        for (const QEventPoint &point : pointer->points()) {
            if (m_view->isVisible() && m_view->contains(m_view->mapFromScene(point.scenePosition()))) {
                onList = true;
                still = standsStill(point.scenePosition()) && still;
            }
        }
        if (onList && event->type() != QEvent::MouseButtonDblClick)
            m_pressed = true;
        update();
        // A moving list takes the press itself to stop; otherwise a card that
        // has just moved under the pointer takes no press.
        if (onList && !still && !m_view->property("moving").toBool())
            return true;
        break;
    }
    case QEvent::MouseButtonRelease:
        // An overlay that takes the pointer (the new-order banner) sends its
        // own release while the button is still down: the hold lasts until
        // the real one.
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton
            && (event->spontaneous() || QGuiApplication::mouseButtons() == Qt::NoButton)) {
            m_pressed = false;
            update();
        }
        break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (event->spontaneous()) {
            m_pressed = false;
            update();
        }
        break;
    default:
        break;
    }
    return false;
}

void PosRowHold::update()
{
    if (!m_rows)
        return;
    const bool moving = m_view && m_view->property("moving").toBool();
    m_rows->setProperty("touched", m_pressed || moving);
}
