/*
 * Filters the events of the item's window and emits pressed() when a mouse press or the first
 * point of a new touch lands inside the visible item. The filter follows the item from window to
 * window.
 */
#include "widgets/pos_tool_tip_watch.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include "widgets/window_event_filter.h"

PosToolTipWatch::PosToolTipWatch(QObject *parent) : QObject(parent) {}

void PosToolTipWatch::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    disconnect(m_windowChange);
    m_item = item;
    if (item)
        m_windowChange = connect(item, &QQuickItem::windowChanged, this, &PosToolTipWatch::watchWindow);
    // The connection reports later changes only, so the present window is handed over here.
    watchWindow(item ? item->window() : nullptr);
    emit itemChanged();
}

void PosToolTipWatch::watchWindow(QQuickWindow *window)
{
    moveWindowEventFilter(this, m_window, window);
}

bool PosToolTipWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_item || !m_item->isVisible())
        return false;
    QPointF at;
    if (event->type() == QEvent::MouseButtonPress)
        at = static_cast<QMouseEvent *>(event)->scenePosition();
    else if (event->type() == QEvent::TouchBegin && !static_cast<QTouchEvent *>(event)->points().isEmpty())
        at = static_cast<QTouchEvent *>(event)->points().first().scenePosition();
    else
        return false;
    // For an unscaled item at scene (100, 50), a press at (110, 55) maps to (10, 5).
    if (m_item->contains(m_item->mapFromScene(at)))
        emit pressed();
    // False lets the press go on to the control.
    return false;
}
