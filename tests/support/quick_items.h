#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

// The first visible item of that name under root (root included), breadth first.
inline QQuickItem *findVisibleItem(QQuickItem *root, const QString &objectName)
{
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (item->objectName() == objectName)
            return item;
        queue << item->childItems();
    }
    return nullptr;
}

// Every entrance under the item has played out: a PosSlideFade's "eased" and
// an overlay surface's "progress" reached 1 (also one yet to start).
inline bool entrancesDone(QQuickItem *under)
{
    QList<QQuickItem *> queue{under};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item)
            continue;
        const QVariant eased = item->property("eased");
        if (eased.isValid() && eased.toReal() < 1.0)
            return false;
        if (QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("PosOverlaySurface"))
            && item->property("progress").toReal() < 1.0)
            return false;
        queue << item->childItems();
    }
    return true;
}

// The window draws one more frame (it is asked to), so bindings, layouts and
// what the first frames start have run.
inline bool nextFrame(QQuickWindow *window, int timeoutMs = 30000)
{
    bool drawn = false;
    QObject receiver; // the frame may be drawn on the render thread
    QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&drawn] { drawn = true; },
                     Qt::QueuedConnection);
    window->update();
    return QTest::qWaitFor([&drawn] { return drawn; }, timeoutMs);
}

// Where the visible named items under this one lie and how large they are,
// by their own and their parents' places: what tests find, press and read.
// Unnamed decorations that move for ever (a spinner's turn, a pulsing ring,
// listening bars) and a scale that breathes are left out.
inline QList<QRectF> namedPlaces(QQuickItem *under)
{
    QList<QRectF> places;
    QList<QQuickItem *> queue{under};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item || !item->isVisible())
            continue;
        if (!item->objectName().isEmpty()) {
            QPointF at;
            for (const QQuickItem *step = item; step; step = step->parentItem())
                at += step->position();
            places << QRectF(at, item->size());
        }
        queue << item->childItems();
    }
    return places;
}

// Nothing under the item moves any more: its entrances have played out and
// two frames in a row show every visible named item at the same place and
// size. Read or press positions after this, never after a fixed wait.
inline bool atRest(QQuickItem *under, int timeoutMs = 30000)
{
    if (!under || !under->window())
        return false;
    QElapsedTimer clock;
    clock.start();
    QList<QRectF> before = namedPlaces(under);
    while (clock.elapsed() < timeoutMs) {
        if (!nextFrame(under->window(), timeoutMs))
            return false;
        QList<QRectF> now = namedPlaces(under);
        if (now == before && entrancesDone(under))
            return true;
        before = std::move(now);
    }
    return false;
}
