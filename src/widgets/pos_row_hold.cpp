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
                        m_anchor = nullptr;
                    else if (m_anchorRow > last)
                        m_anchorRow -= last - first + 1;
                });
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, before);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            const int count = last - first + 1;
            const bool above = m_anchor && m_anchorRow >= 0 && first <= m_anchorRow;
            if (above)
                m_anchorRow += count;
            keepAnchor(above ? count : 0);
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { keepAnchor(0); });
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                    const int count = last - first + 1;
                    if (m_anchorRow >= first && m_anchorRow <= last)
                        m_anchorRow = to > first ? to - count + (m_anchorRow - first) : to + (m_anchorRow - first);
                    else if (first < m_anchorRow && to > m_anchorRow)
                        m_anchorRow -= count;
                    else if (first > m_anchorRow && to <= m_anchorRow)
                        m_anchorRow += count;
                    keepAnchor(0);
                });
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            m_anchor = nullptr;
            m_anchorRow = -1;
            setNewAbove(0);
        });
    }
    update();
    emit changed();
}

void PosRowHold::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view) {
        connect(view, &QQuickItem::windowChanged, this, &PosRowHold::watchWindow);
        if (view->metaObject()->indexOfSignal("movingChanged()") >= 0)
            connect(view, SIGNAL(movingChanged()), this, SLOT(update()));
        if (view->metaObject()->indexOfSignal("contentYChanged()") >= 0)
            connect(view, SIGNAL(contentYChanged()), this, SLOT(onContentMoved()));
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

void PosRowHold::holdAnchor()
{
    if (m_anchor || !m_view || !m_view->isVisible())
        return;
    QQuickItem *root = content();
    if (!root)
        return;
    // The first card whose lower edge shows: what the eye holds on to.
    QQuickItem *best = nullptr;
    qreal bestY = 0;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible() || child->height() <= 0)
            continue;
        const qreal y = child->mapToItem(m_view, QPointF()).y();
        if (y + child->height() <= 0 || y >= m_view->height())
            continue;
        if (!best || y < bestY) {
            best = child;
            bestY = y;
        }
    }
    if (!best)
        return;
    m_anchor = best;
    m_anchorY = bestY;
    m_anchorRow = -1;
    if (m_view->metaObject()->indexOfMethod("indexAt(qreal,qreal)") >= 0) {
        const QPointF inContent = best->mapToItem(root, QPointF(best->width() / 2, best->height() / 2));
        int row = -1;
        if (QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, inContent.x()),
                                      Q_ARG(qreal, inContent.y())))
            m_anchorRow = row;
    }
    // One change of the rows may come in several steps: the anchor holds until they are done.
    QPointer<PosRowHold> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->m_anchor = nullptr;
            self->m_anchorRow = -1;
        }
    });
}

void PosRowHold::keepAnchor(int insertedAbove)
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
    const qreal delta = m_anchor->mapToItem(m_view, QPointF()).y() - m_anchorY;
    if (!qFuzzyIsNull(delta) && m_view->metaObject()->indexOfProperty("contentY") >= 0)
        m_view->setProperty("contentY", m_view->property("contentY").toReal() + delta);
    if (insertedAbove > 0)
        setNewAbove(m_newAbove + insertedAbove);
}

void PosRowHold::onContentMoved()
{
    if (!m_view || m_newAbove == 0)
        return;
    // Back at the top: the new rows are in sight.
    if (m_view->property("contentY").toReal() <= m_view->property("originY").toReal() + 0.5)
        setNewAbove(0);
}

void PosRowHold::showNewAbove()
{
    if (!m_view)
        return;
    if (m_view->metaObject()->indexOfMethod("positionViewAtBeginning()") >= 0)
        QMetaObject::invokeMethod(m_view, "positionViewAtBeginning");
    else
        m_view->setProperty("contentY", m_view->property("originY"));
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
