#include "widgets/pos_row_hold.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSet>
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
    letGo();
}

void PosRowHold::letGo()
{
    if (!m_rows)
        return;
    m_rows->setProperty("touched", false);
    if (m_rows->metaObject()->indexOfProperty("away") >= 0)
        m_rows->setProperty("away", false);
}

void PosRowHold::setRows(QObject *rows)
{
    if (m_rows == rows)
        return;
    if (m_rows) {
        letGo();
        disconnect(m_rows, nullptr, this, nullptr);
    }
    m_rows = rows;
    if (auto *model = qobject_cast<QAbstractItemModel *>(rows)) {
        // Another list starts at its first card.
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            startOver();
            toBeginning();
        });
    }
    if (rows && rows->metaObject()->indexOfSignal("waitingChanged()") >= 0)
        connect(rows, SIGNAL(waitingChanged()), this, SIGNAL(newAboveChanged()));
    update();
    followScroll();
    emit newAboveChanged();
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
        connect(view, &QQuickItem::heightChanged, this, &PosRowHold::followScroll);
        const auto watch = [this, view](const char *signal, const char *slot) {
            // The macros' names start with a tag character.
            if (view->metaObject()->indexOfSignal(signal + 1) >= 0)
                connect(view, signal, this, slot);
        };
        watch(SIGNAL(movingChanged()), SLOT(update()));
        watch(SIGNAL(contentYChanged()), SLOT(followScroll()));
        watch(SIGNAL(originYChanged()), SLOT(followScroll()));
        watch(SIGNAL(contentHeightChanged()), SLOT(followScroll()));
    }
    startOver();
    watchWindow();
    update();
    followScroll();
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

void PosRowHold::setWaitsForTop(bool waits)
{
    if (m_waitsForTop == waits)
        return;
    m_waitsForTop = waits;
    followScroll();
    emit changed();
}

int PosRowHold::newAbove() const
{
    return m_rows ? m_rows->property("waiting").toInt() : 0;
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
    // Cards settle into their places as the frames are laid out.
    followScroll();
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

QQuickItem *PosRowHold::cardAt(QQuickItem *host, int row) const
{
    QQuickItem *card = nullptr;
    if (host)
        QMetaObject::invokeMethod(host, host == m_view ? "itemAtIndex" : "itemAt", Q_RETURN_ARG(QQuickItem *, card),
                                  Q_ARG(int, row));
    return card;
}

int PosRowHold::firstShownRow() const
{
    const auto *model = qobject_cast<QAbstractItemModel *>(m_rows);
    const int rows = model ? model->rowCount() : 0;
    QQuickItem *host = rowHost();
    for (int row = 0; row < rows && host; ++row) {
        const QQuickItem *card = cardAt(host, row);
        if (card && card->isVisible() && card->mapToItem(m_view, QPointF(0, card->height())).y() > 0)
            return row;
    }
    return rows;
}

bool PosRowHold::awayFromTop() const
{
    if (!m_view || m_view->metaObject()->indexOfProperty("contentY") < 0)
        return false;
    // Anywhere within the view's top margin is its top.
    return m_view->property("contentY").toReal() > m_view->property("originY").toReal() + 1;
}

void PosRowHold::followScroll()
{
    if (!m_rows || m_rows->metaObject()->indexOfProperty("away") < 0)
        return;
    const bool away = m_waitsForTop && awayFromTop();
    if (away)
        m_rows->setProperty("shownFrom", firstShownRow());
    if (m_rows->property("away").toBool() == away)
        return;
    if (away) {
        m_rows->setProperty("away", true);
        return;
    }
    // Back at the top: what waited comes in once the view has done moving
    // there (it may be laying itself out right now).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rows && !(m_waitsForTop && awayFromTop()))
                m_rows->setProperty("away", false);
        },
        Qt::QueuedConnection);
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
    toBeginning();
    if (m_rows && m_rows->metaObject()->indexOfMethod("showWaiting()") >= 0)
        QMetaObject::invokeMethod(m_rows, "showWaiting");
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
